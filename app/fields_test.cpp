// Fields a learner can read.  The first lessons of an empty network took
// fields of 32768 and 27935 without a word, so grass was "known" and "??"
// hardly ever appeared; lessons at the picture's edge became degenerate
// with no reason given.  Now the report and the panel say when a field is
// wide and why, one control sets the Largest field, and a lesson whose
// view lies mostly beyond the picture says so.
#include <QAction>
#include <QComboBox>
#include <QStatusBar>

#include "app/window_test_support.h"

namespace roadmind {
namespace {

constexpr int kLeft = 1;

class FieldsTest : public DemoWindowTest {
 protected:
  QString status() { return window->statusBar()->currentMessage(); }
  void drag(QPoint to) {
    window->roadMouseMove(kLeft, to);
    window->roadMouseRelease(kLeft, to);
  }
  void chooseLargestField(int field) {
    QComboBox* control = window->largestFieldControl();
    const int index = control->findData(field);
    ASSERT_GE(index, 0) << field;
    control->setCurrentIndex(index);
    emit control->activated(index);
  }
  // Forget, a first lesson where the road ends ahead (a third of the view
  // road, the rest grass), then one step on the grass: whether the network
  // knew the grass.
  bool grassKnownAfterOneLesson() {
    window->findChild<QPushButton*>("Forget")->click();
    drag(QPoint(380, 130));  // the car at (400, 150), heading up
    press(Qt::Key_Return);
    drag(QPoint(40, 40));  // the car's corner: the car on the grass, looking at grass
    press(Qt::Key_Space);
    return !window->roi()->unknownLabel()->isVisibleTo(window->roi());
  }
};

TEST_F(FieldsTest, LargestFieldIsOneControlAndASmallOneLetsTheGrassBeUnknown) {
  QComboBox* control = window->largestFieldControl();
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->currentData().toInt(), 32768) << "the start-up value is the default";
  EXPECT_TRUE(grassKnownAfterOneLesson()) << "the fault: one lesson by the road knows the grass";
  chooseLargestField(2048);
  EXPECT_EQ(library().NX_Read(REG_MAX_INFLUENCE_FIELD), 2048);
  EXPECT_FALSE(grassKnownAfterOneLesson()) << "with a small Largest field the grass is ?? and can be taught";
  EXPECT_EQ(library().NX_Read(REG_MAX_INFLUENCE_FIELD), 2048) << "Forget keeps the chosen field";
  EXPECT_EQ(control->currentData().toInt(), 2048);
  // A load shows the file's own.
  dialogs.saveAnswers = {SaveChoice::Discard};
  dialogs.files = {demoKnowledgePath(buildBin())};
  window->loadKnowledge();
  EXPECT_EQ(control->currentData().toInt(), library().NX_Read(REG_MAX_INFLUENCE_FIELD));
  EXPECT_EQ(control->currentData().toInt(), 32768);
}

TEST_F(FieldsTest, ReportAndPanelSayWhenAFieldIsWideAndWhy) {
  window->findChild<QPushButton*>("Forget")->click();
  press(Qt::Key_Return);
  EXPECT_TRUE(
      status().contains("its field, 32768, is wide: the first lessons of an empty network take the Largest "
                        "field"))
      << status().toStdString();
  EXPECT_TRUE(window->panel()->fieldNote().contains("a wide field: the Largest field"))
      << window->panel()->fieldNote().toStdString();
  // The demonstration network's fields are narrow: nothing to say.
  window->findChild<QAction*>("mnuUndo")->trigger();
  window->findChild<QAction*>("mnuUndo")->trigger();
  EXPECT_EQ(window->panel()->fieldNote(), "");
}

TEST_F(FieldsTest, LessonWhoseViewLiesMostlyBeyondThePictureSaysSo) {
  drag(QPoint(380, 0));  // the car by the top edge, heading up: its view beyond the picture
  ASSERT_GT(window->trainer().viewOffPicture(), 0.5);
  press(Qt::Key_Left);
  EXPECT_TRUE(status().contains("beyond the picture's edge")) << "before Enter: " << status().toStdString();
  press(Qt::Key_Return);
  EXPECT_TRUE(status().contains("beyond the picture's edge, where the edge's pixels repeat")) << status().toStdString();
  drag(QPoint(380, 280));
  press(Qt::Key_Right);
  EXPECT_FALSE(status().contains("beyond the picture's edge")) << status().toStdString();
}

}  // namespace
}  // namespace roadmind
