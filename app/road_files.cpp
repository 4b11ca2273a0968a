/*
 * Opens knowledge files and JPEG road pictures through the library and turns its answers into
 * messages. The library's last-file-error text is taken as the only sign of failure: an empty text
 * means success. A decoded picture is copied into a Qt image, and the file is then scanned again
 * on its own to find out whether it ends too early.
 */
#include "app/road_files.h"

#include "app/jpeg_end.h"

#include <QFile>

namespace roadmind {

namespace {

constexpr int kGrey = 1, kColour = 3;

QString lastFileError(OculonBinding& oculon) { return QFile::decodeName(oculon.NX_LastFileError()); }

}  // namespace

std::optional<QString> knowledgeFileProblem(OculonBinding& oculon, const QString& path) {
  // A negative result means the file was refused, and the reason is read from the library.
  if (oculon.NX_CheckBRN(QFile::encodeName(path).constData(), nullptr) >= 0) return std::nullopt;
  return lastFileError(oculon);
}

RoadPicture readRoadPicture(OculonBinding& oculon, const QString& path) {
  RoadPicture read;
  VXImage image{};
  oculon.JPEGFileToVX(QFile::encodeName(path).constData(), &image);
  // A grey picture gives the same result as a failure; only the failure
  // text tells them apart.
  read.problem = lastFileError(oculon);
  // One byte per pixel is grey and three is colour; any other count is refused as CMYK.
  if (read.problem.isEmpty() && image.bytesPerPixel != kGrey && image.bytesPerPixel != kColour)
    read.problem = path + ": a CMYK picture, which Roadmind cannot show in its colours; save it as an RGB JPEG";
  if (read.problem.isEmpty()) {
    QImage picture(image.width, image.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height; ++y) {
      const uint8_t* in = image.pixels + static_cast<size_t>(y) * image.stride;
      auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < image.width; ++x, in += image.bytesPerPixel)
        out[x] = image.bytesPerPixel == kGrey ? qRgb(in[0], in[0], in[0]) : qRgb(in[2], in[1], in[0]);
    }
    read.picture = picture;
    read.cutShort = jpegCutShort(path);
  }
  // Released whenever the reader filled in pixels, including when the picture was refused.
  if (image.pixels != nullptr) oculon.VX_ReleaseImage(&image);
  return read;
}

bool jpegCutShort(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;  // the reader has read it: nothing more to tell
  JpegEndScan scan;
  char chunk[1 << 16];
  // The file is fed in 64 KiB chunks, so memory use stays the same whatever the file's size.
  for (qint64 got; (got = file.read(chunk, sizeof chunk)) > 0;)
    scan.feed(reinterpret_cast<const uint8_t*>(chunk), static_cast<size_t>(got));
  return scan.cutShort();
}

}  // namespace roadmind
