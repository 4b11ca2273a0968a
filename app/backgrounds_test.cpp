// Backgrounds are read by the library's bounded JPEG reader.  A valid
// 10000 x 7500 picture gave only "cannot be read", a file cut to 3 kB of
// 49 kB loaded silently as a mostly grey road, and a crafted 904-scan
// progressive file took 16.7 s to open.  Now every refusal gives its
// reason, a cut file is named as such before it is used, and the scan
// limit refuses the crafted file before it is decoded.
#include <QFile>

#include "app/road_files.h"
#include "app/window_test_support.h"
#include "interchange/jpeg_test_support.h"

namespace roadmind {
namespace {

using oculon::interchange::testing::progressiveScans;
using oculon::interchange::testing::writeRawJpeg;

class BackgroundsTest : public WindowTest {
 protected:
  QString file(const QString& name) { return folder.path() + "/" + name; }
  // A picture of some detail, as JPEG.
  QString photo(const QString& name, QSize size) {
    QImage p(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) p.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    const QString path = file(name);
    EXPECT_TRUE(p.save(path, "JPEG", 90));
    return path;
  }
  QByteArray bytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  void write(const QString& path, const QByteArray& b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
  }
};

// A valid small picture whose frame header declares another size: the
// reader refuses it on the header, before any pixel is decoded.
QByteArray declaringSize(QByteArray jpeg, int width, int height) {
  const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
  if (frame < 0) return {};
  jpeg[frame + 5] = static_cast<char>(height >> 8);
  jpeg[frame + 6] = static_cast<char>(height & 0xFF);
  jpeg[frame + 7] = static_cast<char>(width >> 8);
  jpeg[frame + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

TEST_F(BackgroundsTest, EveryRefusalGivesItsReasonAndChangesNothing) {
  write(file("notes.jpg"), "Left at the big tree.\n");
  write(file("huge.jpg"), declaringSize(bytes(photo("small.jpg", QSize(16, 16))), 10000, 7500));
  const std::vector<jpeg_scan_info> scans = progressiveScans(OCULON_MAX_JPEG_SCANS + 1);
  writeRawJpeg(file("scans.jpg").toStdString(), 64, 48, 3, JCS_RGB, [&](jpeg_compress_struct& c) {
    c.scan_info = scans.data();
    c.num_scans = static_cast<int>(scans.size());
  });
  writeRawJpeg(file("cmyk.jpg").toStdString(), 64, 48, 4, JCS_CMYK);
  const struct {
    QString name, reason;
  } cases[] = {
      {"missing.jpg", "cannot open " + file("missing.jpg") + ": No such file or directory"},
      {"notes.jpg", file("notes.jpg") + ": Not a JPEG file"},
      {"huge.jpg", file("huge.jpg") + ": refused JPEG file: a picture of 225000000 bytes, above the picture limit"},
      {"scans.jpg", QString("refused JPEG file: more than %1 scans").arg(OCULON_MAX_JPEG_SCANS)},
      {"cmyk.jpg", "a CMYK picture"},
  };
  const QImage road = window->road()->picture();
  const QSize size = window->size();
  for (const auto& c : cases) {
    dialogs.messages.clear();
    dialogs.files = {file(c.name)};
    window->loadBackground();
    ASSERT_EQ(dialogs.messages.size(), 1) << c.name.toStdString();
    EXPECT_TRUE(dialogs.messages[0].startsWith("The picture was not loaded: ")) << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.messages[0].contains(c.reason)) << dialogs.messages[0].toStdString();
    EXPECT_EQ(window->road()->picture(), road) << c.name.toStdString();
    EXPECT_EQ(window->size(), size) << c.name.toStdString();
  }
}

TEST_F(BackgroundsTest, FileCutShortIsNamedBeforeItIsUsed) {
  const QString whole = photo("whole.jpg", QSize(400, 300));
  const QByteArray b = bytes(whole);
  write(file("cut.jpg"), b.left(b.size() / 3));
  const QImage road = window->road()->picture();
  dialogs.files = {file("cut.jpg")};
  window->loadBackground();
  ASSERT_EQ(dialogs.questions.size(), 1);
  EXPECT_TRUE(dialogs.questions[0].startsWith("cut.jpg is cut short: the file ends before the picture does"))
      << dialogs.questions[0].toStdString();
  EXPECT_EQ(window->road()->picture(), road) << "not loaded unless the person wants it";
  dialogs.files = {file("cut.jpg")};
  dialogs.answers = {true};
  window->loadBackground();
  EXPECT_EQ(window->road()->picture().size(), QSize(400, 300));
  dialogs.questions.clear();
  dialogs.files = {whole};
  window->loadBackground();
  for (const QString& q : dialogs.questions) EXPECT_FALSE(q.contains("cut short")) << "a whole file is not";
}

TEST_F(BackgroundsTest, CutShortMeansNoEndOfImageAfterTheLastScan) {
  const QByteArray whole = bytes(photo("whole.jpg", QSize(200, 150)));
  const std::vector<jpeg_scan_info> scans = progressiveScans(20);
  writeRawJpeg(file("progressive.jpg").toStdString(), 64, 48, 3, JCS_RGB, [&](jpeg_compress_struct& c) {
    c.scan_info = scans.data();
    c.num_scans = static_cast<int>(scans.size());
  });
  const QByteArray progressive = bytes(file("progressive.jpg"));
  const struct {
    const char* name;
    QByteArray bytes;
    bool cut;
  } cases[] = {
      {"whole", whole, false},
      {"whole with bytes after its end", whole + QByteArray("trailing data", 13), false},
      {"cut in its scan", whole.left(whole.size() * 2 / 3), true},
      {"cut before its scan", whole.left(100), true},
      {"without its last byte", whole.left(whole.size() - 1), true},
      {"progressive, whole", progressive, false},
      {"progressive, cut in a later scan", progressive.left(progressive.size() - 40), true},
  };
  for (const auto& c : cases) {
    write(file("checked.jpg"), c.bytes);
    EXPECT_EQ(jpegCutShort(file("checked.jpg")), c.cut) << c.name;
  }
}

}  // namespace
}  // namespace roadmind
