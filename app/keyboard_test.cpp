// The keyboard always drives: clicked buttons do not keep the keys, menu
// entries carry standard shortcuts, F1 raises the one help window and
// Escape closes the help window and the neuron viewer.
#include <QAction>
#include <QTest>

#include "app/window_test_support.h"

namespace roadmind {
namespace {

// Each test starts with the help window closed and the main window active, so typed keys reach the
// main window.
class KeyboardTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window->help()->close();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  // A press and a release where the keyboard is, as a person types.
  void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Keys go to the focus widget, as real typing does, so a button or option that kept the focus
    // would receive them; with no focus widget the window receives them.
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window.get();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }
};

// The click steps once, to carY 295; one Space must step exactly once more, to 290, and no
// further.
TEST_F(KeyboardTest, OneSpaceIsOneStepAfterClickingStep) {
  const AppState& s = window->trainer().state();
  QTest::mouseClick(window->findChild<QPushButton*>("CmdStep"), Qt::LeftButton);
  ASSERT_EQ(s.carY, 295);
  type(Qt::Key_Space);
  EXPECT_EQ(s.carY, 290) << "the Step button took the Space as well";
}

// The Left arrow must steer, making the correction -5, and must not also move the checked drive
// option.
TEST_F(KeyboardTest, ArrowAfterClickingExpertSteersAndKeepsExpert) {
  QTest::mouseClick(window->driveOption(1), Qt::LeftButton);
  ASSERT_TRUE(window->driveOption(1)->isChecked());
  type(Qt::Key_Left);
  EXPECT_EQ(window->trainer().state().correction, -5);
  EXPECT_TRUE(window->driveOption(1)->isChecked()) << "the arrow also moved the option";
}

// Buttons must not keep typed keys, but Tab must still reach each of them.
TEST_F(KeyboardTest, ButtonsAreStillReachedWithTab) {
  for (const char* name : {"CmdStep", "CmdRun", "CmdStop", "Forget", "ClearScreen"})
    EXPECT_TRUE(window->findChild<QPushButton*>(name)->focusPolicy() & Qt::TabFocus) << name;
  EXPECT_TRUE(window->driveOption(0)->focusPolicy() & Qt::TabFocus);
}

TEST_F(KeyboardTest, MenuEntriesCarryStandardShortcuts) {
  // keyBindings gives the platform's list for a standard key; every sequence listed must be on the
  // action, and extra ones are allowed.
  const std::pair<const char*, QList<QKeySequence>> cases[] = {
      {"mnuLoadKn", QKeySequence::keyBindings(QKeySequence::Open)},
      {"mnuSaveKn", QKeySequence::keyBindings(QKeySequence::Save)},
      {"mnuExit", QKeySequence::keyBindings(QKeySequence::Quit)},
      {"mnuUndo", {QKeySequence("Ctrl+Z")}},
      {"mnuRedo", {QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}},
      {"mnuHelp", {QKeySequence(Qt::Key_F1)}},
  };
  for (const auto& [name, keys] : cases) {
    const QAction* a = window->findChild<QAction*>(name);
    ASSERT_NE(a, nullptr) << name;
    for (const QKeySequence& k : keys)
      EXPECT_TRUE(a->shortcuts().contains(k)) << name << " " << k.toString().toStdString();
  }
}

// Ctrl+Shift+Z and Ctrl+Y both redo: the first three keys take the count 1, 0, 1; the last undo
// and redo leave 1.
TEST_F(KeyboardTest, UndoAndRedoKeysReachTheHistory) {
  const AppState& s = window->trainer().state();
  type(Qt::Key_Return);
  ASSERT_EQ(s.committedCount, 1);
  type(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(s.committedCount, 0);
  type(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(s.committedCount, 1);
  type(Qt::Key_Z, Qt::ControlModifier);
  type(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(s.committedCount, 1);
}

// Two presses of F1 must leave one HelpWindow among the top-level widgets, and it must be shown.
TEST_F(KeyboardTest, F1RaisesTheOneHelpWindow) {
  ASSERT_FALSE(window->help()->isVisible());
  type(Qt::Key_F1);
  type(Qt::Key_F1);
  EXPECT_TRUE(window->help()->isVisible());
  int helpWindows = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<HelpWindow*>(w) != nullptr) ++helpWindows;
  EXPECT_EQ(helpWindows, 1);
}

TEST_F(KeyboardTest, EscapeClosesTheHelpWindowAndTheViewer) {
  window->showHelp();
  QApplication::setActiveWindow(window->help());
  QTest::keyClick(window->help(), Qt::Key_Escape);
  EXPECT_FALSE(window->help()->isVisible());

  window->viewKnowledge();
  // A QPointer becomes null if the viewer is deleted, so the check passes whether Escape deletes
  // the viewer or hides it.
  QPointer<NeuronViewer> viewer = window->viewer();
  QApplication::setActiveWindow(viewer);
  QTest::keyClick(viewer, Qt::Key_Escape);
  EXPECT_TRUE(viewer.isNull() || !viewer->isVisible());
}

}  // namespace
}  // namespace roadmind
