// What the window says matches what it does.  The title kept "demo.brn"
// after Forget and a new lesson, and one "*" did not say what was unsaved;
// the panel drew grass black where the small view drew it green, and kept
// the view from before a turn without a word; the message that the car ran
// into the edge stayed after it was back on the road; undoing and redoing
// a stroke, a drag or a background change said nothing; the warning that
// no recovery copy could be written was overwritten by the next message;
// and a long last lesson was cut off.
#include <QAction>
#include <QStatusBar>

#include "app/window_test_support.h"

namespace roadmind {
namespace {

constexpr int kLeft = 1, kRight = 2;

class WindowWordsTest : public DemoWindowTest {
 protected:
  void undo() { window->findChild<QAction*>("mnuUndo")->trigger(); }
  void redo() { window->findChild<QAction*>("mnuRedo")->trigger(); }
  void paint(QPoint at) {
    window->roadMouseMove(kRight, at);
    window->roadMouseRelease(kRight, at);
  }
  void drag(QPoint to) {
    window->roadMouseMove(kLeft, to);
    window->roadMouseRelease(kLeft, to);
  }
  QString status() { return window->statusBar()->currentMessage(); }
  QString title() { return window->windowTitle(); }
};

TEST_F(WindowWordsTest, TitleNamesTheFilesAndMarksWhatIsUnsaved) {
  EXPECT_EQ(title(), "Roadmind rev2.1 - demo.brn, demo.jpg[*]");
  window->findChild<QPushButton*>("Forget")->click();
  press(Qt::Key_Return);
  EXPECT_EQ(title(), "Roadmind rev2.1 - untitled knowledge[*], demo.jpg") << "Forget's lessons are not demo.brn's";
  EXPECT_TRUE(window->isWindowModified());
  paint(QPoint(150, 150));
  EXPECT_EQ(title(), "Roadmind rev2.1 - untitled knowledge*, demo.jpg[*]") << "both unsaved, each marked";
  undo();
  undo();
  EXPECT_EQ(title(), "Roadmind rev2.1 - no lessons, demo.jpg[*]");
  undo();
  EXPECT_EQ(title(), "Roadmind rev2.1 - demo.brn, demo.jpg[*]") << "undoing Forget gives the name back";
  EXPECT_FALSE(window->isWindowModified());
  dialogs.saveAnswers = {SaveChoice::Discard};
  paint(QPoint(150, 150));
  EXPECT_EQ(title(), "Roadmind rev2.1 - demo.brn, demo.jpg[*]");
  EXPECT_TRUE(window->isWindowModified()) << "only the road is unsaved";
  window->clearBackground();
  EXPECT_EQ(title(), "Roadmind rev2.1 - demo.brn, untitled road[*]") << "a cleared road is not demo.jpg";
}

TEST_F(WindowWordsTest, PanelDrawsGrassGreenAsTheSmallViewDoes) {
  for (int i = 0; i < 36; ++i) window->trainer().nextMove();  // the bend's edge in view
  const View& v = window->trainer().state().featureVector;
  const QImage& seen = window->panel()->seenPicture();
  auto green = [](QRgb p) { return qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60; };
  int grass = 0;
  for (int i = 0; i < 256; ++i) {
    if (v[i] > 16) continue;  // grass, give or take the picture's JPEG noise
    ++grass;
    EXPECT_TRUE(green(seen.pixel(i % 16, i / 16))) << "component " << i << " was drawn black";
  }
  EXPECT_GT(grass, 8);
  bool grassInTheSmallView = false;
  const QImage& small = window->roi()->view();
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x) grassInTheSmallView |= green(small.pixel(x, y));
  EXPECT_TRUE(grassInTheSmallView);
}

TEST_F(WindowWordsTest, PanelSaysWhenItsViewIsFromBeforeTheCarMovedOrTurned) {
  const QString ahead = window->panel()->viewCaption();
  press(Qt::Key_Return);
  press(Qt::Key_Left);  // after a lesson turning takes no new view
  EXPECT_NE(window->panel()->viewCaption(), ahead);
  EXPECT_TRUE(window->panel()->viewCaption().contains("before the car moved or turned"));
  press(Qt::Key_Space);
  EXPECT_NE(window->panel()->viewCaption(), ahead) << "a step judges the view it moves away from";
  press(Qt::Key_Backspace);
  EXPECT_EQ(window->panel()->viewCaption(), ahead) << "backed up, the car takes the view where it stands";
  drag(QPoint(380, 100));
  EXPECT_EQ(window->panel()->viewCaption(), ahead);
}

class EdgeWordsTest : public WindowTest {
 protected:
  QString status() { return window->statusBar()->currentMessage(); }
  void drag(QPoint to) {
    window->roadMouseMove(kLeft, to);
    window->roadMouseRelease(kLeft, to);
  }
};

TEST_F(EdgeWordsTest, EdgeMessageGoesOnceTheCarIsAwayFromTheEdge) {
  window->trainer().lesson();  // straight on: known everywhere on the plain road
  drag(QPoint(380, 40));       // the car's corner: it lands near the top edge, heading up
  window->timer().start();
  for (int i = 0; i < 20 && window->timer().isActive(); ++i) window->trainer().nextMove();
  ASSERT_TRUE(status().startsWith("The car ran into the edge")) << status().toStdString();
  press(Qt::Key_Backspace);
  EXPECT_FALSE(status().startsWith("The car ran into the edge")) << "backed away from the edge";
  window->timer().start();
  for (int i = 0; i < 20 && window->timer().isActive(); ++i) window->trainer().nextMove();
  ASSERT_TRUE(status().startsWith("The car ran into the edge"));
  drag(QPoint(380, 280));
  EXPECT_FALSE(status().startsWith("The car ran into the edge")) << "dragged back onto the road";
}

TEST_F(WindowWordsTest, UndoAndRedoSayWhatTheyDid) {
  dialogs.saveAnswers = {SaveChoice::Discard};
  const struct {
    const char* name;
    std::function<void()> act;
    QString what;
  } cases[] = {
      {"a stroke", [&] { paint(QPoint(150, 150)); }, "a painted stroke"},
      {"a drag", [&] { drag(QPoint(300, 300)); }, "the car's move"},
      {"Clear background", [&] { window->clearBackground(); }, "Clear Background"},
      {"a lesson", [&] { press(Qt::Key_Return); }, "Lesson 1: "},
  };
  for (const auto& c : cases) {
    c.act();
    window->statusBar()->clearMessage();
    undo();
    EXPECT_TRUE(status().startsWith("Undone: " + c.what)) << c.name << ": " << status().toStdString();
    window->statusBar()->clearMessage();
    redo();
    EXPECT_TRUE(status().startsWith("Redone: " + c.what)) << c.name << ": " << status().toStdString();
  }
}

TEST_F(WindowWordsTest, RecoveryWarningStaysInSight) {
  QTemporaryDir dir;
  const QString blocked = dir.path() + "/plain";
  QFile f(blocked);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  MainWindow second(library(), buildBin(), *findTemplateFolder(buildBin()), cars, &dialogs);
  second.keepRecoveryCopies(blocked + "/recovery");
  second.start();
  second.show();
  second.keyPressed(Qt::Key_Return);
  second.writeRecoveryCopy();
  second.keyPressed(Qt::Key_Right);  // a message of its own in the status bar
  ASSERT_TRUE(second.statusBar()->currentMessage().startsWith("Enter teaches"));
  QLabel* warning = second.recoveryWarning();
  EXPECT_TRUE(warning->isVisible()) << "the warning was one status-bar line";
  EXPECT_TRUE(warning->toolTip().contains(blocked + "/recovery")) << warning->toolTip().toStdString();
}

TEST_F(WindowWordsTest, LongLastLessonShowsWhole) {
  QString report = "Lesson 12: turn right 15° per step - new neuron 9";
  for (int n = 0; n < 12; ++n)
    report += QString("; neurons %1 and %2 (turn left %3° per step) narrowed").arg(n).arg(n + 40).arg(5 * n);
  window->panel()->showLesson(report);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->panel()->lessonShownWhole());
}

}  // namespace
}  // namespace roadmind
