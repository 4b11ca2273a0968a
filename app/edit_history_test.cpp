// Nothing lost without a word: every listed action undoes and redoes
// through the Edit menu, lessons are not lost to Exit, closing or Load
// Knowledge without a question, and a file of another layout is refused.
#include <QAction>
#include <QImage>

#include "app/network_contents_for_tests.h"
#include "app/window_test_support.h"

namespace roadmind {
namespace {

// The mouse button bits the road handlers take: left drags the car and right paints the road. Both
// bits together do neither.
constexpr int kLeft = 1, kRight = 2;

// The road takes focus only after the base set-up has built the window, before any test presses a
// key.
class EditHistoryTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window->road()->setFocus();
  }
  // Undo and Redo run through the menu actions, found by object name, so the tests take the same
  // path as the Edit menu; renaming an action leaves findChild with a null pointer.
  void undo() { window->findChild<QAction*>("mnuUndo")->trigger(); }
  void redo() { window->findChild<QAction*>("mnuRedo")->trigger(); }
  // The release is what takes the stroke into the road image and makes it one undo step; a move
  // alone changes only the picture on the screen.
  void paint(QPoint at) {
    window->roadMouseMove(kRight, at);
    window->roadMouseRelease(kRight, at);
  }
  // A painted road ahead, so that the views differ from place to place,
  // and lessons through Enter, some steered.
  void teachSome() {
    paint(QPoint(400, 250));
    press(Qt::Key_Return);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    press(Qt::Key_Space);
    press(Qt::Key_Return);
  }
  NetworkContents network() { return NetworkContents::read(library()); }
  // Every call writes to the same file name, so a later call overwrites the earlier knowledge.
  QString savedKnowledge() {
    const QString path = folder.path() + "/saved.brn";
    library().NX_SaveBRN(QFile::encodeName(path).constData());
    return path;
  }
  // The road image holds three bytes per pixel, blue first, rows `stride` bytes apart. Pixel (100,
  // 100) is at 100 * stride + 300.
  int blueOfRoadImage(int x, int y) {
    const AppState& s = window->trainer().state();
    return s.roadImage.pixels[y * s.roadImage.stride + 3 * x];
  }
  // What an undo must bring back exactly: the network's contents, the car's pose and the shown
  // neuron count.
  struct Seen {
    NetworkContents network;
    int16_t carX, carY, heading;
    QString neurons;
  };
  Seen seen() {
    const AppState& s = window->trainer().state();
    return {network(), s.carX, s.carY, s.heading, window->text("TxtNeurons")->text()};
  }
  // `difference` gives an empty text when the two networks match; `when` names the stage that
  // failed.
  void expectSeen(const Seen& want, const char* when) {
    const Seen now = seen();
    EXPECT_EQ(difference(want.network, now.network), "") << when;
    EXPECT_EQ(now.carX, want.carX) << when;
    EXPECT_EQ(now.carY, want.carY) << when;
    EXPECT_EQ(now.heading, want.heading) << when;
    EXPECT_EQ(now.neurons, want.neurons) << when;
  }
};

// `prepare` sets the scene before the snapshot and is never undone. `act` is the single action
// that must undo completely and redo to the same network.
TEST_F(EditHistoryTest, LessonsForgetAndLoadsUndoAndRedoExactly) {
  struct Case {
    const char* name;
    std::function<void()> prepare, act;  // only `act` is undone
  };
  QString path;
  const Case cases[] = {
      {"a lesson given with Enter", [&] { press(Qt::Key_Right); }, [&] { press(Qt::Key_Return); }},
      {"a lesson to the left", [&] { press(Qt::Key_Left); }, [&] { press(Qt::Key_Return); }},
      {"Forget", [] {}, [&] { window->findChild<QPushButton*>("Forget")->click(); }},
      {"Load Knowledge",
       [&] {
         // The knowledge is saved, forgotten and the car moved, so that loading the file really
         // changes the network.
         path = savedKnowledge();
         window->findChild<QPushButton*>("Forget")->click();
         window->trainer().moveCar(90, 6, false);
       },
       [&] {
         dialogs.saveAnswers = {SaveChoice::Discard};
         dialogs.files = {path};
         window->loadKnowledge();
       }},
  };
  // The cases run in turn on one window, each starting from the network the previous redo left,
  // with more lessons from teachSome every time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    teachSome();
    press(Qt::Key_Space);  // the car away from the middle
    c.prepare();
    const Seen before = seen();
    c.act();
    const Seen after = seen();
    // An action that changed nothing would let the undo check pass without testing anything.
    ASSERT_NE(difference(before.network, after.network), "") << "the action changed the network";
    undo();
    expectSeen(before, "undone");
    // The car moves between undo and redo, so after the redo only the network and the neuron count
    // are compared, not the pose.
    press(Qt::Key_Space);  // driving between undo and redo
    redo();
    EXPECT_EQ(difference(after.network, network()), "") << "redone";
    EXPECT_EQ(window->text("TxtNeurons")->text(), after.neurons);
  }
}

TEST_F(EditHistoryTest, StrokeUndoesOnTheScreenAndInTheRoadImage) {
  paint(QPoint(100, 100));
  ASSERT_EQ(blueOfRoadImage(100, 100), 192);
  undo();
  EXPECT_EQ(window->road()->picture().pixel(100, 100), qRgb(0, 255, 0));
  EXPECT_EQ(blueOfRoadImage(100, 100), 0);
  redo();
  EXPECT_EQ(window->road()->picture().pixel(100, 100), qRgb(192, 192, 192));
  EXPECT_EQ(blueOfRoadImage(100, 100), 192);
}

// A drag from (100, 101) to (150, 101) lands the car at 150 + 20.5 → 170 and 101 + 20.5 → 122,
// both rounded to even. Two moves make one command, so one undo returns the car to its start at
// (400, 300).
TEST_F(EditHistoryTest, CarDragAndClearBackgroundUndo) {
  const AppState& s = window->trainer().state();
  window->roadMouseMove(kLeft, QPoint(100, 101));
  window->roadMouseMove(kLeft, QPoint(150, 101));
  window->roadMouseRelease(kLeft, QPoint(150, 101));
  ASSERT_EQ(s.carX, 170);
  undo();
  EXPECT_EQ(s.carX, 400) << "one drag, one step back";
  EXPECT_EQ(s.carY, 300);
  redo();
  EXPECT_EQ(s.carX, 170);
  EXPECT_EQ(s.carY, 122);

  // The painted stroke makes the road unsaved work, so Clear background asks first; Discard
  // answers that question.
  paint(QPoint(300, 300));
  dialogs.saveAnswers = {SaveChoice::Discard};
  window->clearBackground();
  ASSERT_EQ(blueOfRoadImage(300, 300), 0);
  ASSERT_EQ(s.carX, 400);
  undo();
  EXPECT_EQ(window->road()->picture().pixel(300, 300), qRgb(192, 192, 192));
  EXPECT_EQ(blueOfRoadImage(300, 300), 192);
  EXPECT_EQ(s.carX, 170) << "the car is back where the clearing found it";
  redo();
  EXPECT_EQ(window->road()->picture().pixel(300, 300), qRgb(0, 255, 0));
}

// exitApplication returns false when the user cancels: Cancel on the question, or Save followed by
// an empty file name from the save dialog.
TEST_F(EditHistoryTest, ExitAsksBeforeLosingLessons) {
  EXPECT_TRUE(window->exitApplication());
  EXPECT_TRUE(dialogs.saveQuestions.isEmpty()) << "nothing taught, nothing asked";

  press(Qt::Key_Return);
  dialogs.saveAnswers = {SaveChoice::Cancel};
  EXPECT_FALSE(window->exitApplication());
  EXPECT_EQ(dialogs.saveQuestions, QStringList{"Save the knowledge first?"});
  dialogs.saveAnswers = {SaveChoice::Discard};
  EXPECT_TRUE(window->exitApplication());

  const QString path = folder.path() + "/kept.brn";
  dialogs.saveAnswers = {SaveChoice::Save};
  dialogs.files = {""};  // the save dialog cancelled: no exit
  EXPECT_FALSE(window->exitApplication());
  dialogs.saveAnswers = {SaveChoice::Save};
  dialogs.files = {path};
  EXPECT_TRUE(window->exitApplication());
  EXPECT_TRUE(QFileInfo::exists(path));
  dialogs.saveQuestions.clear();
  EXPECT_TRUE(window->exitApplication());
  EXPECT_TRUE(dialogs.saveQuestions.isEmpty()) << "saved";

  // Space only drives. The lesson given by Return is then undone, which brings the knowledge
  // version back to the saved one, so no question is asked.
  press(Qt::Key_Space);
  press(Qt::Key_Return);
  undo();
  EXPECT_TRUE(window->exitApplication());
  EXPECT_TRUE(dialogs.saveQuestions.isEmpty()) << "back to the saved knowledge";
}

// Cancel keeps the window open and stops Load Knowledge before its file dialog. Two questions were
// asked in all, one for each attempt.
TEST_F(EditHistoryTest, ClosingAndLoadKnowledgeAskFirst) {
  press(Qt::Key_Return);
  const NetworkContents taught = network();
  dialogs.saveAnswers = {SaveChoice::Cancel};
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  dialogs.saveAnswers = {SaveChoice::Cancel};
  window->loadKnowledge();
  EXPECT_TRUE(dialogs.asked.empty()) << "no file dialog after Cancel";
  EXPECT_EQ(difference(taught, network()), "");
  EXPECT_EQ(dialogs.saveQuestions.size(), 2);

  dialogs.saveAnswers = {SaveChoice::Discard};
  EXPECT_TRUE(window->close());
}

TEST_F(EditHistoryTest, FileOfAnotherLayoutIsRefusedAndChangesNothing) {
  teachSome();
  const QByteArray knowledge = [&] {
    QFile f(savedKnowledge());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* reason;
  };
  // The cut case is the saved knowledge less 1000 bytes. Each case must give the library's reason
  // in the message.
  const Case cases[] = {
      {"notes.brn", "Left at the big tree.\n", "is 22 bytes long"},
      {"empty.brn", "", "it is empty"},
      {"cut.brn", knowledge.left(knowledge.size() - 1000), "is 1069134 bytes long"},
  };
  const Seen before = seen();
  // A refused file must push no command onto the undo stack.
  const int steps = window->history().stack().count();
  for (const Case& c : cases) {
    const QString path = folder.path() + "/" + c.name;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    // Messages are cleared for each case, so the count of one covers only this load.
    dialogs.messages.clear();
    dialogs.saveAnswers = {SaveChoice::Discard};
    dialogs.files = {path};
    window->loadKnowledge();
    // `before` is taken once, so every refusal must leave the network, the car and the neuron
    // count as they were.
    expectSeen(before, c.name);
    ASSERT_EQ(dialogs.messages.size(), 1) << c.name;
    EXPECT_TRUE(dialogs.messages[0].contains(path)) << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.messages[0].contains(c.reason)) << dialogs.messages[0].toStdString();
    EXPECT_EQ(window->history().stack().count(), steps);
  }
}

}  // namespace
}  // namespace roadmind
