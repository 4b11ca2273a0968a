// Painting the road, dragging the car, and the file commands, headless
// with scripted dialogs.
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include "app/window_test_support.h"

namespace roadmind {
namespace {

// The button bits: left drags the car, right paints.
constexpr int kLeft = 1, kRight = 2;

using FileCommandsTest = WindowTest;

// Blue of RoadImage's pixel: the road colour 192 or the grass 0.
int roadImageBlue(const AppState& s, int x, int y) { return s.roadImage.pixels[y * s.roadImage.stride + 3 * x]; }

// While the button is held only the screen picture changes. With a brush radius of 30, (100, 129)
// lies 29 below the centre and is painted, while (100, 132) lies 32 below and stays grass. The
// release copies the whole stroke, both ends included, into the road image.
TEST_F(FileCommandsTest, PaintingReachesRoadImageOnlyOnRelease) {
  const AppState& s = window->trainer().state();
  window->roadMouseMove(kRight, QPoint(100, 100));
  window->roadMouseMove(kRight, QPoint(160, 100));
  EXPECT_EQ(window->road()->picture().pixel(100, 129), qRgb(192, 192, 192)) << "radius 30";
  EXPECT_EQ(window->road()->picture().pixel(100, 132), qRgb(0, 255, 0));
  EXPECT_EQ(roadImageBlue(s, 100, 100), 0) << "not captured while the button is held";
  window->roadMouseRelease(kRight, QPoint(160, 100));
  EXPECT_EQ(roadImageBlue(s, 100, 100), 192);
  EXPECT_EQ(roadImageBlue(s, 160, 100), 192);
}

// Both bits (3) count as neither button: no paint, and the car stays at 400.
TEST_F(FileCommandsTest, BothButtonsNeitherPaintNorDrag) {
  const AppState& s = window->trainer().state();
  window->roadMouseMove(kLeft | kRight, QPoint(100, 100));
  EXPECT_EQ(window->road()->picture().pixel(100, 100), qRgb(0, 255, 0));
  EXPECT_EQ(s.carX, 400);
}

// The road is painted first so that the view at the drop place differs from the old one. The
// lesson leaves `carPlaced` false, so the release is seen to set it.
TEST_F(FileCommandsTest, DroppedCarLandsHalfItsSizeRightAndBelowThePointer) {
  AppState& s = window->trainer().state();
  // A road under the drop place, so that the new view differs.
  window->roadMouseMove(kRight, QPoint(150, 70));
  window->roadMouseRelease(kRight, QPoint(150, 70));
  window->trainer().lesson();
  ASSERT_FALSE(s.carPlaced);
  const auto before = s.featureVector;
  window->roadMouseMove(kLeft, QPoint(100, 101));
  // 100 + 20.5 = 120.5 rounds to 120, and 101 + 20.5 = 121.5 rounds to 122. During the move the
  // pose changes but no feature vector is taken; that happens only on the release.
  EXPECT_EQ(s.carX, 120) << "100 + 20.5 rounds to even";
  EXPECT_EQ(s.carY, 122) << "101 + 20.5 rounds to even";
  EXPECT_EQ(s.featureVector, before) << "dragging alone extracts nothing";
  window->roadMouseRelease(kLeft, QPoint(100, 101));
  EXPECT_TRUE(s.carPlaced);
  EXPECT_NE(s.featureVector, before);
}

// Shift with the right button opens the colour dialog. A cancelled dialog, the reset colour, keeps
// the colour chosen before.
TEST_F(FileCommandsTest, ShiftRightChoosesTheRoadColour) {
  dialogs.colour = QColor(10, 20, 30);
  window->roadMousePress(kRight, Qt::ShiftModifier);
  window->roadMouseMove(kRight, QPoint(300, 300));
  EXPECT_EQ(window->road()->picture().pixel(300, 300), qRgb(10, 20, 30));
  dialogs.colour.reset();  // cancelled: the colour stays
  window->roadMousePress(kRight, Qt::ShiftModifier);
  EXPECT_EQ(window->road()->roadColour(), QColor(10, 20, 30));
}

// With no answer scripted, the first clear stops at the "Save the road first?" question and
// changes nothing. Discard then clears both the picture and the road image and puts the car back
// at 400, half the 800-pixel width.
TEST_F(FileCommandsTest, ClearBackgroundKeepsTheSizeAndRecentresTheCar) {
  AppState& s = window->trainer().state();
  window->roadMouseMove(kRight, QPoint(300, 300));
  window->roadMouseRelease(kRight, QPoint(300, 300));
  s.carX = 50;
  window->clearBackground();
  EXPECT_EQ(dialogs.saveQuestions, QStringList{"Save the road first?"}) << "the painted road is work";
  EXPECT_EQ(window->road()->picture().pixel(300, 300), qRgb(192, 192, 192)) << "cancelled";
  dialogs.saveAnswers = {SaveChoice::Discard};
  window->clearBackground();
  EXPECT_EQ(window->road()->picture().pixel(300, 300), qRgb(0, 255, 0));
  EXPECT_EQ(roadImageBlue(s, 300, 300), 0);
  EXPECT_EQ(s.carX, 400);
}

// The background_images folder does not exist yet, so the save has to create it. The dialog's
// filter and start folder are checked, and the working folder must stay unchanged.
TEST_F(FileCommandsTest, SaveThenLoadBackgroundKeepsThePaintedRoad) {
  window->roadMouseMove(kRight, QPoint(200, 200));
  window->roadMouseRelease(kRight, QPoint(200, 200));
  const QString saved = folder.path() + "/background_images/mine.jpg";
  dialogs.files = {saved};
  window->saveBackground();
  ASSERT_TRUE(QFileInfo::exists(saved)) << "the folder is made when missing";
  EXPECT_EQ(dialogs.asked.back().filter, "Image (*.jpg)");
  EXPECT_EQ(dialogs.asked.back().startFolder, folder.path() + "/background_images");
  EXPECT_EQ(QDir::currentPath(), folder.path());
  EXPECT_TRUE(dialogs.messages.isEmpty());

  // The road was just saved, so this clear asks nothing. JPEG is lossy, so the reloaded grey is
  // compared within 4 of 192.
  window->clearBackground();
  dialogs.files = {saved};
  window->loadBackground();
  const QRgb p = window->road()->picture().pixel(200, 200);
  EXPECT_NEAR(qRed(p), 192, 4);
  EXPECT_NEAR(qGreen(p), 192, 4);
  EXPECT_NEAR(qBlue(p), 192, 4);
  EXPECT_EQ(dialogs.asked.back().fileName, saved) << "the dialog keeps the last name";
  EXPECT_EQ(QDir::currentPath(), folder.path());
}

// Each size is tried with the panel hidden and shown. processEvents lets the layout settle before
// the load, and the car is expected at half the width.
TEST_F(FileCommandsTest, LoadedBackgroundsResizeRoadAndWindowWithinTheScreen) {
  const QRect screen = window->screen()->availableGeometry();
  struct Case {
    int w, h;
    bool panel;
  };
  for (Case c : {Case{320, 240, false}, Case{1024, 768, false}, Case{2400, 1800, false}, Case{320, 240, true}}) {
    window->panel()->setVisible(c.panel);
    QCoreApplication::processEvents();  // the window's layout without or with the panel
    QImage picture(c.w, c.h, QImage::Format_RGB32);
    picture.fill(qRgb(90, 90, 90));
    const QString path = folder.path() + QString("/bg%1.jpg").arg(c.w);
    ASSERT_TRUE(picture.save(path));
    dialogs.files = {path};
    dialogs.questions.clear();
    // No answer is scripted for the question, so a picture larger than the screen keeps its full
    // size.
    window->loadBackground();  // a picture larger than the screen stays at full size
    EXPECT_EQ(window->road()->picture().size(), QSize(c.w, c.h));
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << c.w << " on a screen " << screen.width();
    EXPECT_EQ(window->trainer().state().roadImage.width, c.w);
    EXPECT_EQ(window->trainer().state().carX, c.w / 2);
    // A road larger than its area scrolls, and the car and the square ahead
    // of it stay in sight.
    QScrollArea* area = window->roadArea();
    // A road that does not fit the viewport must both scroll and ask whether to scale, and one
    // that fits must do neither.
    const bool larger = c.w > area->viewport()->width() || c.h > area->viewport()->height();
    EXPECT_EQ(area->horizontalScrollBar()->maximum() > 0 || area->verticalScrollBar()->maximum() > 0, larger) << c.w;
    EXPECT_EQ(!dialogs.questions.isEmpty(), larger) << c.w << ": offered to scale what does not fit";
    // The road widget's position is negative when scrolled, so -pos() is the visible top-left
    // corner in road coordinates. The car and the view square's centre must lie inside it.
    const QRect seen(-window->road()->pos(), area->viewport()->size());
    EXPECT_TRUE(seen.contains(window->road()->car()->geometry())) << c.w;
    EXPECT_TRUE(seen.contains(QPoint(window->trainer().state().roiX, window->trainer().state().roiY))) << c.w;
  }
}

// Accepting the scale question shrinks 4000 x 3000 to fit while keeping 4:3 (width * 3 / height ≈
// 4). The whole road then shows, with no scroll range.
TEST_F(FileCommandsTest, PictureLargerThanTheScreenIsScaledToFitWhenAccepted) {
  QImage picture(4000, 3000, QImage::Format_RGB32);
  picture.fill(qRgb(90, 90, 90));
  const QString path = folder.path() + "/photo.jpg";
  ASSERT_TRUE(picture.save(path));
  dialogs.files = {path};
  dialogs.answers = {true};
  window->loadBackground();
  ASSERT_EQ(dialogs.questions.size(), 1);
  EXPECT_TRUE(dialogs.questions[0].startsWith("The picture is 4000 x 3000 pixels, larger than the screen"))
      << dialogs.questions[0].toStdString();
  const QSize road = window->road()->picture().size();
  EXPECT_LT(road.width(), 4000);
  EXPECT_NEAR(road.width() * 3.0 / road.height(), 4.0, 0.05) << "the picture keeps its shape";
  QScrollArea* area = window->roadArea();
  EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "the whole road shows";
  EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(window->trainer().state().roadImage.width, road.width());
}

// A file that is not a picture gives one message naming it, and leaves the 800 x 600 road, the
// window size and the working folder as they were.
TEST_F(FileCommandsTest, UnreadableBackgroundChangesNothing) {
  const QString path = folder.path() + "/broken.jpg";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture");
  f.close();
  const QString cwd = QDir::currentPath();
  const QSize size = window->size();
  dialogs.files = {path};
  window->loadBackground();
  EXPECT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages.front().contains("broken.jpg"));
  EXPECT_EQ(window->road()->picture().size(), QSize(800, 600));
  EXPECT_EQ(window->size(), size);
  EXPECT_EQ(QDir::currentPath(), cwd);
}

// An empty file name means the dialog was cancelled. The single taught neuron stays, but the car
// still returns from 60 to the centre, 400.
TEST_F(FileCommandsTest, CancelledLoadKnowledgeKeepsTheNetworkAndRecentresTheCar) {
  window->trainer().lesson();
  AppState& s = window->trainer().state();
  s.carX = 60;
  dialogs.files = {""};
  window->loadKnowledge();
  EXPECT_EQ(library().NX_Read(REG_COMMITTED), 1);
  EXPECT_EQ(s.committedCount, 1);
  EXPECT_EQ(s.carX, 400);
  EXPECT_EQ(dialogs.asked.back().filter, "Synaptra Knowledge (*.brn)");
  EXPECT_EQ(dialogs.asked.back().defaultSuffix, ".brn");
  EXPECT_EQ(dialogs.asked.back().startFolder, folder.path());
}

// The second lesson is given after a steering correction of 20 and a move, so the file holds more
// than one lesson. After Forget and a load, the shown neuron count must match the library's
// committed count.
TEST_F(FileCommandsTest, SaveThenLoadKnowledgeRoundTrips) {
  window->trainer().lesson();
  window->trainer().state().correction = 20;
  window->trainer().moveCar(0, 3, false);
  window->trainer().extractFeatureVector();
  window->trainer().lesson();
  const QString path = folder.path() + "/lessons.brn";
  dialogs.files = {path};
  window->saveKnowledge();
  EXPECT_EQ(dialogs.asked.back().defaultSuffix, "brn");
  window->trainer().forget();
  dialogs.files = {path};
  window->loadKnowledge();
  EXPECT_EQ(window->text("TxtNeurons")->text(), QString::number(library().NX_Read(REG_COMMITTED)));
  EXPECT_GE(library().NX_Read(REG_COMMITTED), 1);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A plain file used as a folder makes both saves fail with "Not a directory". The messages come in
// call order, knowledge first, each naming its file.
TEST_F(FileCommandsTest, FailedSavesSayWhichFile) {
  window->trainer().lesson();
  const QString blocked = folder.path() + "/plain";
  QFile f(blocked);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  dialogs.files = {blocked + "/lessons.brn", blocked + "/road.jpg"};
  window->saveKnowledge();
  window->saveBackground();
  ASSERT_EQ(dialogs.messages.size(), 2);
  // The library's reason, with the file it names.
  EXPECT_EQ(dialogs.messages[0],
            "The knowledge could not be saved: cannot open " + blocked + "/lessons.brn: Not a directory.");
  EXPECT_EQ(dialogs.messages[1],
            "The background could not be saved: cannot open " + blocked + "/road.jpg: Not a directory.");
}

}  // namespace
}  // namespace roadmind
