// A guide for learners.  Help was only a picture of the keys: nothing on
// how a lesson works, Trainee and Expert, Forget, undo, dragging the car or
// the panel.  The keys stay the first screen; the guide in words follows.
#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>

#include "app/window_test_support.h"

namespace roadmind {
namespace {

TEST_F(WindowTest, HelpKeepsTheKeysFirstAndGuidesInWordsOnOneScreen) {
  HelpWindow* help = window->help();
  EXPECT_FALSE(help->guideShown()) << "the keys come first";
  help->findChild<QPushButton*>("CmdGuide")->click();
  ASSERT_TRUE(help->guideShown());
  const QString guide = help->guideText();
  for (const char* topic : {"Enter", "Trainee", "Expert", "Forget", "Undo", "Backspace", "Drag the car", "panel",
                            "Test Drive", "three lessons"})
    EXPECT_TRUE(guide.contains(topic, Qt::CaseInsensitive)) << topic;
  auto* text = help->findChild<QTextBrowser*>("Guide");
  ASSERT_NE(text, nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(text->verticalScrollBar()->maximum(), 0) << "one screen long";
  help->findChild<QPushButton*>("CmdKeys")->click();
  EXPECT_FALSE(help->guideShown());
  window->findChild<QAction*>("mnuGuide")->trigger();
  EXPECT_TRUE(help->guideShown());
  window->showHelp();
  EXPECT_FALSE(help->guideShown()) << "Help opens on the keys";
}

}  // namespace
}  // namespace roadmind
