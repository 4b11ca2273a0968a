// The files Roadmind reads at start-up from its program folder.
#pragma once

#include <QPixmap>
#include <QString>
#include <QVector>
#include <optional>

#include "app/oculon_binding.h"

namespace roadmind {

// The folder that holds car0.gif: the program folder, else its "cars"
// subfolder; nothing when neither does.
std::optional<QString> findTemplateFolder(const QString& programFolder);

// The 72 car pictures car0.gif, car5.gif, ... car355.gif.  Returns an empty
// string, or a message naming the first picture that is missing or
// unreadable.
QString loadCarPictures(const QString& templateFolder, QVector<QPixmap>& pictures);

// Why the files named on the command line cannot be used, as one sentence
// that names the file ("/tmp/x.brn is not a knowledge file: it is empty"),
// read through the library as the window reads them; nothing when they
// can.  A road picture cut short is refused: the window asks before it uses
// one, and no one is there to ask.  Empty names are not checked; the road
// picture read is left in `picture` when it is given.
std::optional<QString> namedFileProblem(OculonBinding& oculon, const QString& background, const QString& knowledge,
                                        QImage* picture = nullptr);

inline QString demoBackgroundPath(const QString& programFolder) {
  return programFolder + "/background_images/demo.jpg";
}
inline QString demoKnowledgePath(const QString& programFolder) { return programFolder + "/demo.brn"; }

}  // namespace roadmind
