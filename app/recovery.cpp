/*
 * Keeps a crash-recovery copy of the work in a per-process folder under a root, named after the
 * process id and claimed by a lock file held while the program runs. write stores the engine's
 * knowledge, the road picture and an INI file of details, in that order. leftBehind scans the
 * other session folders, claims those whose lock can be taken, and deletes those holding neither
 * knowledge nor road. It returns the rest newest first, each still holding its lock until discard.
 * remove deletes this session's own copy.
 */
#include "app/recovery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <algorithm>

#include "app/lesson_files.h"

namespace roadmind {

namespace {

constexpr const char* kLock = "/lock";
constexpr const char* kDetails = "/details.ini";
constexpr const char* kKnowledge = "/knowledge.brn";
constexpr const char* kRoad = "/road.png";

// One "x y turn" entry per mark, joined by ';'. Two marks give "10 20 1;30 40 0".
QString marksText(const std::vector<LessonMark>& marks) {
  QStringList out;
  for (const LessonMark& m : marks)
    out << QString("%1 %2 %3").arg(m.at.x()).arg(m.at.y()).arg(static_cast<int>(m.turn));
  return out.join(';');
}

std::vector<LessonMark> marksFrom(const QString& text) {
  std::vector<LessonMark> out;
  // Entries without exactly three fields are dropped. Fields that are not numbers read as 0, and
  // turns are clamped to 0..2.
  for (const QString& m : text.split(';', Qt::SkipEmptyParts)) {
    const QStringList v = m.split(' ');
    if (v.size() != 3) continue;
    const int turn = std::clamp(v[2].toInt(), 0, 2);
    out.push_back({QPoint(v[0].toInt(), v[1].toInt()), static_cast<Turn>(turn)});
  }
  return out;
}

RecoveryDetails readDetails(const QString& folder) {
  QSettings ini(folder + kDetails, QSettings::IniFormat);
  RecoveryDetails d;
  d.knowledgeName = ini.value("knowledge/name").toString();
  d.neurons = ini.value("knowledge/neurons").toInt();
  d.lessons.given = ini.value("knowledge/lessons").toInt();
  d.lessons.last = ini.value("knowledge/lastLesson", LessonLog{}.last).toString();
  d.marks = marksFrom(ini.value("knowledge/marks").toString());
  QString problem;  // places that do not belong to the copy are left out
  // Problems are ignored, so an unreadable places file gives an empty list.
  d.lessons.places = readLessonPlaces(folder + kKnowledge, problem);
  d.roadName = ini.value("road/name").toString();
  return d;
}

}  // namespace

RecoveryCopy::RecoveryCopy(const QString& root)
    : root_(root), folder_(root + "/session-" + QString::number(QCoreApplication::applicationPid())) {
  // If the folder cannot be made, no lock is taken and usable_ is not set here.
  if (!QDir().mkpath(folder_)) return;
  lock_ = std::make_unique<QLockFile>(folder_ + kLock);
  lock_->setStaleLockTime(0);  // held as long as the program runs
  usable_ = lock_->tryLock(0);
}

std::vector<RecoveredWork> RecoveryCopy::leftBehind() const {
  std::vector<std::pair<QDateTime, RecoveredWork>> found;
  const QFileInfoList folders = QDir(root_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QFileInfo& f : folders) {
    const QString folder = f.absoluteFilePath();
    if (folder == QFileInfo(folder_).absoluteFilePath()) continue;
    auto lock = std::make_shared<QLockFile>(folder + kLock);
    lock->setStaleLockTime(0);
    // Held by a running program, or its process is gone.
    if (!lock->tryLock(0)) continue;
    RecoveredWork work;
    work.folder = folder;
    work.lock = lock;
    // Knowledge and road count only when details.ini exists too.
    const bool complete = QFileInfo::exists(folder + kDetails);
    work.knowledge = complete && QFileInfo::exists(work.knowledgeFile());
    work.road = complete && QFileInfo::exists(work.roadFile());
    // A folder holding neither is deleted at once while its lock is held.
    if (!work.knowledge && !work.road) {
      discard(work);
      continue;
    }
    work.details = readDetails(folder);
    found.push_back({QFileInfo(folder + kDetails).lastModified(), std::move(work)});
  }
  // Newest details.ini first.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<RecoveredWork> out;
  for (auto& [when, work] : found) out.push_back(std::move(work));
  return out;
}

void RecoveryCopy::discard(const RecoveredWork& work) {
  // Files go first, then the lock is released, then the emptied folder is removed.
  for (const char* name : {kKnowledge, kRoad, kDetails}) QFile::remove(work.folder + name);
  if (work.lock) work.lock->unlock();
  QDir(work.folder).removeRecursively();
}

QString RecoveryCopy::write(OculonBinding& oculon, bool knowledge, const QImage* road, const RecoveryDetails& d) {
  if (!usable_) return "the recovery folder " + folder_ + " cannot be made";
  if (knowledge) {
    // Saving leaves the engine in radial-basis mode; the next step or
    // lesson must find it as it was.
    const uint16_t status = oculon.NX_Read(REG_STATUS);
    // The status register is restored before the save error is examined, so it is restored even
    // when saving failed.
    oculon.NX_SaveBRN(QFile::encodeName(folder_ + kKnowledge).constData());
    oculon.NX_Write(REG_STATUS, status);
    const QString failure = QFile::decodeName(oculon.NX_LastFileError());
    if (!failure.isEmpty()) return failure;
    const QString places = writeLessonPlaces(folder_ + kKnowledge, d.neurons, d.lessons.places);
    if (!places.isEmpty()) return places;
  } else {
    QFile::remove(folder_ + kKnowledge);
    writeLessonPlaces(folder_ + kKnowledge, 0, {});
  }
  if (road != nullptr) {
    // QSaveFile replaces road.png only on commit, so a failed write leaves the previous picture in
    // place.
    QSaveFile file(folder_ + kRoad);
    if (!file.open(QIODevice::WriteOnly) || !road->save(&file, "PNG") || !file.commit())
      return "cannot write " + folder_ + kRoad + ": " + file.errorString();
  } else {
    QFile::remove(folder_ + kRoad);
  }
  // Details are written after the knowledge and road files.
  QSettings ini(folder_ + kDetails, QSettings::IniFormat);
  ini.setValue("knowledge/name", d.knowledgeName);
  ini.setValue("knowledge/neurons", d.neurons);
  ini.setValue("knowledge/lessons", d.lessons.given);
  ini.setValue("knowledge/lastLesson", d.lessons.last);
  ini.setValue("knowledge/marks", marksText(d.marks));
  ini.setValue("road/name", d.roadName);
  ini.sync();
  // Errors are read only after sync has flushed the file.
  if (ini.status() != QSettings::NoError) return "cannot write " + folder_ + kDetails;
  return {};
}

void RecoveryCopy::remove() {
  if (!usable_) return;
  for (const char* name : {kKnowledge, kRoad, kDetails}) QFile::remove(folder_ + name);
  lock_->unlock();
  QDir(folder_).removeRecursively();
  // After this, write returns its error message and remove does nothing.
  usable_ = false;
}

}  // namespace roadmind
