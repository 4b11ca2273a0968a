// The main window headless: start-up files, what it shows, and keys that
// reach the trainer before the focused control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <filesystem>

#include "app/window_test_support.h"

namespace roadmind {
namespace {

// ProgramFolder copies car0.gif up to car355.gif in steps of 5, which is 72 pictures. An empty
// string from loadCarPictures means success. cars[9] is the picture for heading 45 (index 10 in
// the view's 1..72 numbering, 5 x 9), and it is expected to be 41 pixels wide.
TEST(StartupFilesTest, CarPicturesInTheCarsSubfolder) {
  ProgramFolder folder;
  EXPECT_EQ(findTemplateFolder(folder.path()), folder.path() + "/cars");
  QVector<QPixmap> cars;
  EXPECT_EQ(loadCarPictures(folder.path() + "/cars", cars), "");
  EXPECT_EQ(cars.size(), 72);
  EXPECT_EQ(cars[9].width(), 41);
}

// loadCarPictures names the first file it could not read, here car185.gif. With car0.gif gone as
// well, findTemplateFolder finds no folder at all.
TEST(StartupFilesTest, MissingPicturesAreNamed) {
  ProgramFolder folder;
  folder.removeCar(185);
  QVector<QPixmap> cars;
  EXPECT_TRUE(loadCarPictures(folder.path() + "/cars", cars).endsWith("/cars/car185.gif"));
  folder.removeCar(0);
  EXPECT_FALSE(findTemplateFolder(folder.path()).has_value()) << "no car0.gif: Missing templates";
}

// WindowTest's folder holds car pictures only, so the window falls back to a plain green 800 x 600
// road with no knowledge. The speed box shows 25 x Speed, so "25" means Speed 1.
TEST_F(WindowTest, StartsWithoutDemonstrationFiles) {
  EXPECT_EQ(window->road()->picture().size(), QSize(800, 600));
  EXPECT_EQ(window->road()->picture().pixel(5, 5), qRgb(0, 255, 0));
  const AppState& s = window->trainer().state();
  EXPECT_EQ(s.roadImage.width, 800);
  EXPECT_EQ(s.roadImage.height, 600);
  EXPECT_EQ(window->text("TxtSpeed")->text(), "25");
  EXPECT_EQ(window->text("TxtCorrection")->text(), "0");
  EXPECT_EQ(window->text("TxtHeadingCurrent")->text(), "0");
  EXPECT_EQ(window->text("TxtNeurons")->text(), "0");
  EXPECT_FALSE(window->timer().isActive());
  EXPECT_TRUE(window->driveOption(0)->isChecked());
  EXPECT_FALSE(window->roi()->unknownLabel()->isVisibleTo(window->roi())) << "no step has met a view yet";
  EXPECT_TRUE(window->help()->isVisible());
  EXPECT_EQ(window->roi()->view().pixel(10, 10), qRgb(0, 255, 0)) << "the view ahead is drawn";
  EXPECT_EQ(window->road()->car()->pos(), QPoint(380, 280));
}

// The knowledge-file check is the library's (NX_CheckBRN): knowledge it
// refuses is left out at start-up, as a missing file is.
TEST(StartupKnowledgeTest, KnowledgeTheLibraryRefusesIsLeftOut) {
  // library() is one binding shared by every test in the process. NX_Init clears whatever earlier
  // tests taught, so REG_COMMITTED really reflects this start-up.
  ProgramFolder folder;
  QVector<QPixmap> cars;
  ASSERT_EQ(loadCarPictures(folder.path() + "/cars", cars), "");
  const QString notes = folder.path() + "/notes.brn";
  QFile f(notes);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("Left at the big tree.\n");
  f.close();
  ScriptedDialogs dialogs;
  library().NX_Init();
  MainWindow window(library(), folder.path(), folder.path() + "/cars", cars, &dialogs);
  // The notes file is passed as the knowledge to load. The library's check refuses it, so the
  // count stays 0 and the title says "no lessons".
  window.start({}, notes);
  EXPECT_EQ(library().NX_Read(REG_COMMITTED), 0);
  EXPECT_EQ(window.text("TxtNeurons")->text(), "0");
  EXPECT_EQ(window.windowTitle(), "Roadmind rev2.1 - no lessons, untitled road[*]");
}

// press sends each key to the focused road, not to the window, so these keys must reach the
// trainer past the focused control. Right turns the correction and heading by 5. Down takes Speed
// from 1 to 0. Return teaches one lesson, which makes one neuron. Slash toggles the timer.
TEST_F(WindowTest, KeysReachTheTrainerAndTheFocusedControl) {
  window->road()->setFocus();
  press(Qt::Key_Right);
  EXPECT_EQ(window->text("TxtCorrection")->text(), "5");
  EXPECT_EQ(window->text("TxtHeadingCurrent")->text(), "5");
  press(Qt::Key_Down);
  EXPECT_EQ(window->text("TxtSpeed")->text(), "0");
  press(Qt::Key_Return);
  EXPECT_EQ(window->text("TxtNeurons")->text(), "1");
  press(Qt::Key_Slash);
  EXPECT_TRUE(window->timer().isActive());
  press(Qt::Key_Slash);
  EXPECT_FALSE(window->timer().isActive());
}

TEST_F(WindowTest, UnknownViewShowsTheMarkAndStopsTheTimer) {
  window->timer().start();
  window->findChild<QPushButton*>("CmdStep")->click();
  EXPECT_TRUE(window->roi()->unknownLabel()->isVisibleTo(window->roi()));
  EXPECT_FALSE(window->timer().isActive());
  EXPECT_EQ(window->trainer().state().carY, 295);
}

TEST_F(WindowTest, StraightButtonClearsTheCorrectionAndEscapeStopsTheRun) {
  window->road()->setFocus();
  // A lesson comes first so that the Left presses only change the correction, two of them giving
  // -10.
  press(Qt::Key_Return);
  press(Qt::Key_Left);
  press(Qt::Key_Left);
  ASSERT_EQ(window->text("TxtCorrection")->text(), "-10");
  window->findChild<QPushButton*>("CmdStraight")->click();
  EXPECT_EQ(window->text("TxtCorrection")->text(), "0");
  EXPECT_EQ(window->statusBar()->currentMessage(), "Enter teaches: straight on");
  window->findChild<QPushButton*>("CmdRun")->click();
  ASSERT_TRUE(window->timer().isActive());
  press(Qt::Key_Escape);
  EXPECT_FALSE(window->timer().isActive());
}

// After one straight-on lesson every step drives on. The loop stops as soon as the timer does,
// with at most 60 steps. The car goes up from its start at y 280 and stays at carY 20 once it
// reaches the edge.
TEST_F(WindowTest, CarRunIntoTheEdgeStopsAndSaysSo) {
  window->trainer().lesson();  // straight on: known everywhere on the plain road
  window->timer().start();
  for (int i = 0; i < 60 && window->timer().isActive(); ++i) window->trainer().nextMove();
  EXPECT_FALSE(window->timer().isActive());
  EXPECT_EQ(window->trainer().state().carY, 20);
  EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("The car ran into the edge of the picture"));
}

// Start-up shows the help window, so closing the main window must hide it too.
TEST_F(WindowTest, ClosingTheMainWindowClosesTheHelpWindow) {
  ASSERT_TRUE(window->help()->isVisible());
  window->close();
  EXPECT_FALSE(window->help()->isVisible());
}

TEST(KeyCodeTest, KeysMapToTheirCodes) {
  // Return and Enter share code 13. The expected numbers match Windows virtual-key codes, with
  // Slash as 191.
  const std::pair<int, int16_t> cases[] = {{Qt::Key_Backspace, 8}, {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},
                                           {Qt::Key_Space, 32},    {Qt::Key_Left, 37},   {Qt::Key_Up, 38},
                                           {Qt::Key_Right, 39},    {Qt::Key_Down, 40},   {Qt::Key_Slash, 191},
                                           {Qt::Key_Shift, 16},    {Qt::Key_A, 65},      {Qt::Key_F1, 112}};
  for (auto [key, code] : cases) EXPECT_EQ(MainWindow::keyCode(key), code) << key;
}

}  // namespace
}  // namespace roadmind
