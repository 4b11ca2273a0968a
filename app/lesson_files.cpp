/*
 * Keeps a network's lesson places in a text file beside its knowledge file, turning Qt paths into
 * the byte paths that the plain functions of lesson_places take, and turning their errors into Qt
 * strings. Writing stores a fingerprint of the knowledge file's bytes as they are at that moment,
 * so it belongs after the knowledge is saved. Reading recomputes that fingerprint and drops places
 * saved with other bytes. Both report failure as text rather than through their returned places.
 */
#include "app/lesson_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace roadmind {

namespace {
// Encodes to the platform's file-name bytes, appends the suffix there and decodes back, so names
// beyond ASCII survive the round trip.
QString placesPath(const QString& knowledgePath) {
  return QFile::decodeName(lessonPlacesPath(QFile::encodeName(knowledgePath).toStdString()).c_str());
}
}  // namespace

QString writeLessonPlaces(const QString& knowledgePath, int neurons, const std::vector<LessonPlace>& places) {
  const QString path = placesPath(knowledgePath);
  if (places.empty()) {
    // Whatever lies there belonged to the knowledge this file replaced.
    if (QFileInfo::exists(path) && !QFile::remove(path)) return "cannot remove " + path;
    return {};
  }
  LessonPlaces kept;
  kept.neurons = neurons;
  kept.lessons = places;
  std::string error;
  if (!fileFingerprint(QFile::encodeName(knowledgePath).toStdString(), kept.fingerprint, error))
    return QString::fromStdString(error);
  // QSaveFile writes a temporary file and replaces the old one only on commit, so a failed write
  // leaves the earlier places whole.
  QSaveFile file(path);
  const std::string text = formatLessonPlaces(kept);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
      !file.commit())
    return "cannot write " + path + ": " + file.errorString();
  return {};
}

std::vector<LessonPlace> readLessonPlaces(const QString& knowledgePath, QString& problem) {
  problem.clear();
  const QString path = placesPath(knowledgePath);
  QFile file(path);
  if (!file.exists()) return {};
  if (file.size() > static_cast<qint64>(kLessonPlacesMaxBytes)) {
    problem = "the lesson places in " + path + " were left out: the file is too long";
    return {};
  }
  if (!file.open(QIODevice::ReadOnly)) {
    problem = "the lesson places in " + path + " were left out: " + file.errorString();
    return {};
  }
  // Reads one byte past the limit, so a file that grew after the size check is still refused by
  // the parser as too long.
  const QByteArray text = file.read(static_cast<qint64>(kLessonPlacesMaxBytes) + 1);
  std::string error;
  LessonPlaces kept = parseLessonPlaces(std::string_view(text.constData(), static_cast<size_t>(text.size())), error);
  if (!error.empty()) {
    problem = "the lesson places in " + path + " were left out: " + QString::fromStdString(error);
    return {};
  }
  uint64_t fingerprint = 0;
  if (!fileFingerprint(QFile::encodeName(knowledgePath).toStdString(), fingerprint, error) ||
      fingerprint != kept.fingerprint) {
    problem = "the lesson places in " + path + " were left out: they belong to another version of " +
              QFileInfo(knowledgePath).fileName();
    return {};
  }
  return std::move(kept.lessons);
}

}  // namespace roadmind
