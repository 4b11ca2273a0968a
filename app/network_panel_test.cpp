// The network panel, lesson messages, lesson marks and the live neuron
// viewer in the window; and that none of them changes what the car and the
// lessons do.
#include <QAction>
#include <QProcess>
#include <QStatusBar>

#include "app/network_contents_for_tests.h"
#include "app/scripted_drive.h"
#include "app/window_test_support.h"

namespace roadmind {
namespace {

class NetworkPanelTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Key presses in these tests go to the road, which has to hold the focus.
    window->road()->setFocus();
  }
  QString status() { return window->statusBar()->currentMessage(); }
  QAction* action(const char* name) { return window->findChild<QAction*>(name); }
  NetworkPanel* panel() { return window->panel(); }
  QImage roadOnScreen() { return window->road()->grab().toImage(); }
};

TEST_F(NetworkPanelTest, ShownByDefaultAndToggledFromTheViewMenu) {
  ASSERT_NE(panel(), nullptr);
  EXPECT_TRUE(panel()->isVisible());
  QAction* toggle = action("mnuNetworkPanel");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->text(), "Network Panel");
  EXPECT_TRUE(toggle->isChecked());
  toggle->trigger();
  EXPECT_FALSE(panel()->isVisible());
  toggle->trigger();
  EXPECT_TRUE(panel()->isVisible());
  EXPECT_EQ(panel()->answerText(), "I don't know this view") << "an empty network";
  EXPECT_EQ(panel()->stateText(), "unknown");
}

TEST_F(NetworkPanelTest, StepShowsTheViewTheRememberedNeuronAndTheAnswer) {
  press(Qt::Key_Return);
  press(Qt::Key_Space);
  const AppState& s = window->trainer().state();
  const QImage& seen = panel()->seenPicture();
  ASSERT_EQ(seen.size(), QSize(16, 16));
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(qBlue(seen.pixel(i % 16, i / 16)), std::min<int>(s.featureVector[i], 255)) << i;
  EXPECT_EQ(panel()->answerText(), "straight on");
  EXPECT_EQ(panel()->stateText(), "known");
  // The first lesson's field is 32768, the Largest field, and the view it was taught on lies at
  // distance 0.
  EXPECT_EQ(panel()->rememberedText(), "neuron 0 (straight on)\ndistance 0, field 32768");
  ASSERT_EQ(panel()->firing().size(), 1u);
  EXPECT_EQ(panel()->firing()[0].field, 0x8000);
  EXPECT_EQ(panel()->holdingsText(), "1 neuron in 1 category, 0 degenerate");
  // Drawn large, about 160 x 160, one square a component.
  int large = 0;
  // Only widgets of exactly 160 x 160 are counted; two are expected.
  for (const QWidget* w : panel()->findChildren<QWidget*>()) large += w->size() == QSize(160, 160) ? 1 : 0;
  EXPECT_EQ(large, 2) << "the view and the remembered prototype";
}

TEST_F(NetworkPanelTest, EachLessonSaysWhatItDid) {
  press(Qt::Key_Right);
  // The first lesson of an empty network is previewed as straight on even after a correction to
  // the right.
  EXPECT_EQ(status(), "Enter teaches: straight on, as every first lesson of an empty network");
  press(Qt::Key_Return);
  // The first lesson takes the Largest field, and says so.
  EXPECT_TRUE(status().startsWith(
      "Lesson 1: straight on, as every first lesson of an empty network - new neuron 0; its field, 32768, is wide: "
      "the first lessons of an empty network take the Largest field"))
      << status().toStdString();
  EXPECT_EQ(panel()->lessonText(), status());
  press(Qt::Key_Return);
  EXPECT_EQ(status(), "Lesson 2: straight on - already known by neuron 0 - nothing new");
  press(Qt::Key_Right);
  press(Qt::Key_Right);
  press(Qt::Key_Right);
  EXPECT_EQ(status(), "Enter teaches: turn right 15° per step");
  // The plain road looks the same everywhere: the straight-on neuron is
  // cut to nothing and the new one is degenerate from the start.
  press(Qt::Key_Return);
  // On the plain road the new view lies at distance 0 from neuron 0, so neuron 0 and the new
  // neuron are both degenerate.
  EXPECT_EQ(status(), "Lesson 3: turn right 15° per step - new neuron 1 (degenerate); neuron 0 became degenerate");
  EXPECT_EQ(panel()->holdingsText(), "2 neurons in 2 categories, 2 degenerate");
  window->findChild<QAction*>("mnuUndo")->trigger();
  EXPECT_TRUE(status().startsWith("Undone: Lesson 3")) << status().toStdString();
  EXPECT_EQ(panel()->holdingsText(), "1 neuron in 1 category, 0 degenerate");
  // Undo gives back the lesson's correction as well, so the next Return teaches the same lesson
  // again.
  EXPECT_EQ(window->trainer().state().correction, 15) << "the undone lesson's correction is back";
  press(Qt::Key_Return);
  EXPECT_TRUE(status().startsWith("Lesson 3: turn right 15° per step")) << status().toStdString();
}

TEST_F(NetworkPanelTest, LessonMarksAreOverTheRoadNeverInIt) {
  const QImage picture = window->road()->picture();
  press(Qt::Key_Return);  // at the car, straight on
  window->trainer().moveCar(0, 10, false);
  press(Qt::Key_Left);
  press(Qt::Key_Return);  // 50 pixels further up, to the left
  const std::vector<LessonMark>& marks = window->road()->lessonMarks();
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0], (LessonMark{QPoint(400, 300), Turn::Straight}));
  EXPECT_EQ(marks[1], (LessonMark{QPoint(400, 250), Turn::Left}));
  // The marks are drawn over the road on screen only; the background picture stays unchanged.
  EXPECT_EQ(window->road()->picture(), picture) << "never painted into the background";
  // The car now stands over the second mark; the first is in the open.
  EXPECT_EQ(roadOnScreen().pixel(400, 300), turnColour(Turn::Straight).rgb());

  QAction* shown = action("mnuLessonMarks");
  ASSERT_NE(shown, nullptr);
  shown->trigger();
  // With marks hidden, the pixel under the first mark shows the green background.
  EXPECT_EQ(roadOnScreen().pixel(400, 300), qRgb(0, 255, 0));
  shown->trigger();

  window->findChild<QAction*>("mnuUndo")->trigger();
  EXPECT_EQ(marks.size(), 1u) << "undone with its lesson";
  window->findChild<QAction*>("mnuRedo")->trigger();
  EXPECT_EQ(marks.size(), 2u);
  // Forget clears the marks, and undoing Forget brings back both of them.
  window->findChild<QPushButton*>("Forget")->click();
  EXPECT_TRUE(marks.empty()) << "cleared by Forget";
  window->findChild<QAction*>("mnuUndo")->trigger();
  EXPECT_EQ(marks.size(), 2u) << "and back with its undo";
  const QString saved = folder.path() + "/road.jpg";
  dialogs.files = {saved};
  window->saveBackground();
  const QRgb savedPixel = QImage(saved).pixel(400, 300);
  // The saved picture is a JPEG, which is lossy, so the colour is checked within a margin and not
  // exactly.
  EXPECT_LT(qBlue(savedPixel), 8) << "not in the saved picture";
  EXPECT_GT(qGreen(savedPixel), 240);
}

TEST_F(NetworkPanelTest, NeuronViewerFollowsTheNetwork) {
  window->viewKnowledge();
  NeuronViewer* v = window->viewer();
  EXPECT_EQ(v->committedText()->text(), "0");
  press(Qt::Key_Return);
  EXPECT_EQ(v->committedText()->text(), "1");
  EXPECT_EQ(v->categoryCaption()->text(), "360 = straight on");
  window->trainer().moveCar(90, 0, false);
  press(Qt::Key_Left);
  // On the plain road every view is alike, so this lesson of another category makes the new neuron
  // degenerate.
  window->trainer().moveCar(0, 30, false);  // the plain road: every view alike
  press(Qt::Key_Return);
  EXPECT_EQ(v->committedText()->text(), "2");
  EXPECT_EQ(v->categoryCaption()->text(), "355 = 5° left per step");
  EXPECT_TRUE(v->degenerate()->isChecked());
  window->findChild<QAction*>("mnuUndo")->trigger();
  EXPECT_EQ(v->committedText()->text(), "1");
  window->findChild<QPushButton*>("Forget")->click();
  EXPECT_EQ(v->committedText()->text(), "0");
  // With nothing committed the scroll bar is disabled.
  EXPECT_FALSE(v->scrollBar()->isEnabled());
}

// The panel reads the engine after every step and every lesson; the car
// and the network must not notice.
struct DriveRecord {
  std::vector<std::array<int16_t, 3>> path;
  NetworkContents network;
  // Counts the steps after which the panel's seen picture matched the step's view.
  int panelReadings = 0;
};

// A fresh window drives 3000 steps and then gives lessons in both drive styles; the path and the
// final network are kept so that two runs can be compared.
DriveRecord driveTheDemonstration(bool panelShown) {
  const QString program = buildBin();
  QVector<QPixmap> cars;
  EXPECT_EQ(loadCarPictures(*findTemplateFolder(program), cars), "");
  ScriptedDialogs dialogs;
  MainWindow window(library(), program, *findTemplateFolder(program), cars, &dialogs);
  window.start();
  window.show();
  window.panel()->setVisible(panelShown);
  DriveRecord r;
  Trainer& t = window.trainer();
  const AppState& s = t.state();
  EXPECT_EQ(window.panel()->isVisible(), panelShown);
  for (int i = 0; i < 3000; ++i) {
    t.nextMove();
    r.path.push_back({s.carX, s.carY, s.heading});
    const QImage& seen = window.panel()->seenPicture();
    bool same = true;
    for (int k = 0; k < 256; ++k)
      same = same && qBlue(seen.pixel(k % 16, k / 16)) == std::min<int>(s.featureVector[k], 255);
    r.panelReadings += same ? 1 : 0;
  }
  // Lessons in both styles, some that commit and some that narrow.
  auto key = [&](int16_t code) { t.keyDown(code); };
  const int16_t lessons[][4] = {{37, 13, 32, 32}, {39, 39, 13, 32}, {13, 32, 37, 13}, {38, 32, 39, 13}};
  for (int round = 0; round < 3; ++round) {
    // round % 2 alternates the two drive options over the three rounds of lessons.
    window.driveOption(round % 2)->setChecked(true);
    for (const auto& keys : lessons)
      for (int16_t k : keys) key(k);
  }
  r.network = NetworkContents::read(library());
  return r;
}

// Hidden first and then shown, each in its own window; the step paths must be equal one by one and
// the networks equal.
TEST(NetworkPanelDrivingTest, PanelShownOrHiddenTheCarAndTheLessonsAreTheSame) {
  const DriveRecord hidden = driveTheDemonstration(false);
  const DriveRecord shown = driveTheDemonstration(true);
  EXPECT_EQ(shown.panelReadings, 3000) << "the panel showed every step's view";
  ASSERT_EQ(hidden.path.size(), shown.path.size());
  for (size_t i = 0; i < hidden.path.size(); ++i) ASSERT_EQ(hidden.path[i], shown.path[i]) << "step " << i;
  EXPECT_EQ(difference(hidden.network, shown.network), "");
}

TEST(NetworkPanelDrivingTest, ScreenshotAfterDrivingShowsThePanel) {
  QTemporaryDir dir;
  const QString shot = dir.path() + "/shot.png";
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The offscreen platform and a temporary runtime folder let the program run and take its
  // screenshot with no display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_RUNTIME_DIR", dir.path());
  p.setProcessEnvironment(env);
  p.start(buildBin() + "/roadmind", {"--drive", "1000", "--screenshot", shot});
  // Waits up to 120 seconds for the 1000-step drive and the screenshot.
  ASSERT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QImage image(shot);
  ASSERT_FALSE(image.isNull());
  // The whole road, the controls and the panel beside them.
  EXPECT_GT(image.width(), 800 + 180 - 16 + 2 * 160);
}

}  // namespace
}  // namespace roadmind
