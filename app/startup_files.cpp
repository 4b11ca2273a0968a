#include "app/startup_files.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "app/knowledge_check.h"

namespace roadmind {

std::optional<QString> findTemplateFolder(const QString& programFolder) {
  if (QFileInfo::exists(programFolder + "/car0.gif")) return programFolder;
  if (QFileInfo::exists(programFolder + "/cars/car0.gif")) return programFolder + "/cars";
  return std::nullopt;
}

QString loadCarPictures(const QString& templateFolder, QVector<QPixmap>& pictures) {
  pictures.clear();
  for (int n = 0; n < 360; n += 5) {
    const QString path = templateFolder + "/car" + QString::number(n) + ".gif";
    QPixmap p;
    if (!p.load(path)) return "Missing or unreadable car picture: " + path;
    pictures.push_back(p);
  }
  return {};
}

}  // namespace roadmind

namespace roadmind {

std::optional<QString> namedFileProblem(const QString& background, const QString& knowledge) {
  if (!background.isEmpty()) {
    QImageReader reader(background);
    if (reader.read().isNull()) return background + " cannot be read as a picture: " + reader.errorString();
  }
  if (!knowledge.isEmpty())
    if (const std::optional<std::string> problem = knowledgeFileProblem(QFile::encodeName(knowledge).toStdString()))
      return knowledge + " " + QString::fromStdString(*problem);
  return std::nullopt;
}

}  // namespace roadmind
