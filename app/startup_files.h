// The files Roadmind reads at start-up from its program folder.
#pragma once

#include <QPixmap>
#include <QString>
#include <QVector>
#include <optional>

namespace roadmind {

// The folder that holds car0.gif: the program folder, else its "cars"
// subfolder; nothing when neither does.
std::optional<QString> findTemplateFolder(const QString& programFolder);

// The 72 car pictures car0.gif, car5.gif, ... car355.gif.  Returns an empty
// string, or a message naming the first picture that is missing or
// unreadable.
QString loadCarPictures(const QString& templateFolder, QVector<QPixmap>& pictures);

inline QString demoBackgroundPath(const QString& programFolder) {
  return programFolder + "/background_images/demo.jpg";
}
inline QString demoKnowledgePath(const QString& programFolder) {
  return programFolder + "/demo.brn";
}

}  // namespace roadmind
