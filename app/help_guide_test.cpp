// A guide for learners.  Help was only a picture of the keys: nothing on
// how a lesson works, Trainee and Expert, Forget, undo, dragging the car or
// the panel.  The keys stay the first screen; the guide in words follows.
#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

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

// The guide's step 2 said to turn the car until it points along the road,
// but each press turns the car by the whole new correction: six presses of
// Left taught -30 and turned the car 105 degrees.  The guide states the
// rule with a picture, and the road shows where the next step goes.
TEST_F(WindowTest, GuideStatesTheSteeringRuleWithAPicture) {
  const QString guide = window->help()->guideText();
  EXPECT_TRUE(guide.contains("5 + 10 + 15 = 30")) << "the rule in numbers";
  EXPECT_FALSE(guide.contains("until it points along the road")) << "the old advice";
  auto* text = window->help()->findChild<QTextBrowser*>("Guide");
  const QVariant picture = text->document()->resource(QTextDocument::ImageResource, QUrl("roadmind:steering"));
  EXPECT_FALSE(picture.value<QImage>().isNull());
}

TEST_F(WindowTest, RoadShowsWhereTheNextStepGoesWithTheLesson) {
  window->road()->setFocus();
  press(Qt::Key_Return);  // straight on: the next lessons are not the first
  for (int i = 0; i < 3; ++i) press(Qt::Key_Right);
  ASSERT_EQ(window->trainer().state().heading, 30);
  const std::optional<NextStepGhost>& ghost = window->road()->ghost();
  ASSERT_TRUE(ghost.has_value());
  EXPECT_EQ(ghost->heading, 45) << "the next step adds the correction once more";
  EXPECT_EQ(ghost->colour, turnColour(Turn::Right));
  // The arrow reaches out past the car's nose, along 45 degrees.
  const QImage road = window->road()->grab().toImage();
  int red = 0;
  for (int d = 25; d <= 36; ++d) {
    const QRgb p = road.pixel(400 + static_cast<int>(d * 0.7071), 300 - static_cast<int>(d * 0.7071));
    red += qRed(p) > 150 && qGreen(p) < 150 ? 1 : 0;
  }
  EXPECT_GT(red, 3) << "the arrow is drawn";
  press(Qt::Key_Slash);
  EXPECT_FALSE(window->road()->ghost().has_value()) << "not while the car runs";
  press(Qt::Key_Slash);
  ASSERT_TRUE(window->road()->ghost().has_value());
  window->findChild<QAction*>("mnuNextStep")->trigger();
  EXPECT_FALSE(window->road()->ghost().has_value()) << "switched off in the View menu";
}

}  // namespace
}  // namespace roadmind
