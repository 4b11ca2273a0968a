// The files Roadmind opens through the library: knowledge files are checked
// before they replace the network, and road pictures are read by the
// library's bounded JPEG reader, whose limits keep a huge or crafted file
// from taking the memory or the minutes it asks for.
#pragma once

#include <QImage>
#include <QString>
#include <optional>

#include "app/oculon_binding.h"

namespace roadmind {

// Why the knowledge file at `path` cannot be loaded, as the library says it
// ("/tmp/x.brn is not a knowledge file: it is empty"); nothing when it can.
std::optional<QString> knowledgeFileProblem(OculonBinding& oculon, const QString& path);

struct RoadPicture {
  QImage picture;         // null when the file was refused
  QString problem;        // why it was refused, naming the file
  bool cutShort = false;  // the file ends before the picture does
};

// Reads a JPEG road picture.  Colour and grey pictures are taken; a file
// the reader refuses or cannot decode, and a CMYK picture (whose black the
// reader drops), give a problem instead.
RoadPicture readRoadPicture(OculonBinding& oculon, const QString& path);

// Whether a JPEG file ends before its picture (JpegEndScan).  The decoder
// fills what is missing with grey and only warns, so a file cut in
// transfer would pass for a picture.
bool jpegCutShort(const QString& path);

}  // namespace roadmind
