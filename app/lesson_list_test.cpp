// Every lesson traceable.  There was no list of lessons and no way to see
// where a neuron came from: the dots on the road and the neuron viewer were
// not linked, and nothing of the lessons' places outlived the window.  Now
// the lesson list shows each lesson, choosing one puts the car where it was
// taught and shows its neuron, choosing a neuron or a dot chooses its
// lesson, and the places are kept beside the knowledge file and in the
// recovery copy.  The progress chart shows how the car drove with each
// number of lessons.
#include <QAction>
#include <QStatusBar>

#include "app/window_test_support.h"

namespace roadmind {
namespace {

constexpr int kLeft = 1;

class LessonListTest : public DemoWindowTest {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    window->lessonList()->show();
    window->progressChart()->show();
    window->findChild<QPushButton*>("Forget")->click();
  }
  void drag(MainWindow& w, QPoint to) {
    w.roadMouseMove(kLeft, to);
    w.roadMouseRelease(kLeft, to);
  }
  // Three lessons in three places: straight on at the start, left where
  // the first bend begins, right somewhere else with the car turned.
  void teachThree() {
    press(Qt::Key_Return);
    press(Qt::Key_Space, 30);
    press(Qt::Key_Left, 2);
    press(Qt::Key_Return);
    drag(*window, QPoint(480, 420));
    press(Qt::Key_Right, 1);
    press(Qt::Key_Return);
  }
  std::vector<QStringList> rows(LessonList* list) {
    std::vector<QStringList> out;
    for (int r = 0; r < list->rows(); ++r) {
      QStringList row;
      for (int c = 0; c < 6; ++c) row << list->cell(r, c);
      out.push_back(row);
    }
    return out;
  }
  QTemporaryDir dir;
};

TEST_F(LessonListTest, ThreeLessonsSavedAndLoadedInANewWindowKeepTheirListAndPlaces) {
  teachThree();
  LessonList* list = window->lessonList();
  ASSERT_EQ(list->rows(), 3);
  EXPECT_EQ((QStringList{list->header(0), list->header(1), list->header(2), list->header(3), list->header(4),
                         list->header(5)}),
            (QStringList{"#", "Correction", "Taught at", "Heading", "Neuron", "Field now"}));
  const std::vector<LessonPlace> places = window->history().lessons().places;
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(rows(list)[0], (QStringList{"1", "straight on", "400, 300", "0°", "new #0", list->cell(0, 5)}));
  EXPECT_EQ(list->cell(1, 1), "left 10°");
  EXPECT_EQ(list->cell(1, 3), QString("%1°").arg(places[1].viewHeading));
  EXPECT_EQ(list->cell(2, 1), "right 5°");
  for (int r = 0; r < 3; ++r) {
    ASSERT_GE(places[r].neuron, 0);
    EXPECT_EQ(list->cell(r, 5).section(' ', 0, 0),
              QString::number(readNeuron(library(), places[r].neuron).influenceField))
        << "the field as it is now, row " << r;
  }
  const std::vector<LessonMark> marks = window->road()->lessonMarks();

  const QString path = dir.path() + "/lessons.brn";
  dialogs.files = {path};
  ASSERT_TRUE(window->saveKnowledge());
  ASSERT_TRUE(QFileInfo::exists(path + ".lessons")) << "the places beside the knowledge file";
  const std::vector<QStringList> shown = rows(list);

  ScriptedDialogs otherDialogs;
  MainWindow other(library(), buildBin(), *findTemplateFolder(buildBin()), cars, &otherDialogs);
  other.start();
  other.show();
  other.lessonList()->show();
  otherDialogs.saveAnswers = {SaveChoice::Discard};
  otherDialogs.files = {path};
  other.loadKnowledge();
  EXPECT_EQ(other.history().lessons().places, places);
  EXPECT_EQ(rows(other.lessonList()), shown);
  EXPECT_EQ(other.road()->lessonMarks(), marks);
  EXPECT_EQ(other.history().lessons().given, 3);
  other.keyPressed(Qt::Key_Return);
  EXPECT_TRUE(other.statusBar()->currentMessage().startsWith("Lesson 4:")) << "the lessons go on from there";
}

TEST_F(LessonListTest, KnowledgeWithoutPlacesOrWithPlacesOfAnotherVersionLoadsAsBefore) {
  teachThree();
  const QString path = dir.path() + "/lessons.brn";
  dialogs.files = {path};
  ASSERT_TRUE(window->saveKnowledge());
  // The knowledge file replaced behind Roadmind's back: its places no
  // longer belong to it.
  QFile::remove(path);
  ASSERT_TRUE(QFile::copy(demoKnowledgePath(buildBin()), path));
  dialogs.saveAnswers = {SaveChoice::Discard};
  dialogs.files = {path};
  window->loadKnowledge();
  EXPECT_EQ(library().NX_Read(REG_COMMITTED), 160) << "the knowledge itself loads";
  EXPECT_TRUE(window->history().lessons().places.empty());
  EXPECT_TRUE(window->statusBar()->currentMessage().contains("belong to another version of lessons.brn"))
      << window->statusBar()->currentMessage().toStdString();
  EXPECT_TRUE(window->road()->lessonMarks().empty());
  // The demonstration knowledge has no places at all: its list explains.
  dialogs.files = {demoKnowledgePath(buildBin())};
  window->loadKnowledge();
  EXPECT_EQ(window->lessonList()->rows(), 0);
  EXPECT_TRUE(window->lessonList()->note().startsWith("The 160 neurons of this network came without"))
      << window->lessonList()->note().toStdString();
}

TEST_F(LessonListTest, ChoosingALessonPutsTheCarWhereItWasTaughtAndShowsItsNeuron) {
  teachThree();
  const LessonPlace second = window->history().lessons().places[1];
  ASSERT_TRUE(second.made);
  const NeuronRecord neuron = readNeuron(library(), second.neuron);
  window->lessonList()->table()->selectRow(1);
  const AppState& s = window->trainer().state();
  EXPECT_EQ((CarPlace{s.carX, s.carY, s.heading}), (CarPlace{second.viewX, second.viewY, second.viewHeading}));
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(s.featureVector[i], neuron.components[i]) << "the car sees the view the lesson taught, component " << i;
  ASSERT_NE(window->viewer(), nullptr);
  EXPECT_TRUE(window->viewer()->isVisible());
  EXPECT_EQ(window->viewer()->neuronText()->text(), QString::number(second.neuron));
  EXPECT_EQ(window->road()->selectedMark(), 1);
  window->findChild<QAction*>("mnuUndo")->trigger();
  EXPECT_NE((CarPlace{s.carX, s.carY, s.heading}), (CarPlace{second.viewX, second.viewY, second.viewHeading}))
      << "the car's move undoes";
}

TEST_F(LessonListTest, ChoosingANeuronInTheViewerOrADotOnTheRoadChoosesItsLesson) {
  teachThree();
  const std::vector<LessonPlace> places = window->history().lessons().places;
  window->viewKnowledge();
  window->viewer()->scrollBar()->setValue(places[0].neuron);
  EXPECT_EQ(window->lessonList()->selectedLesson(), 0);
  EXPECT_EQ(window->road()->selectedMark(), 0);
  const CarPose pose = window->trainer().pose();
  const QPoint dot(places[2].markX, places[2].markY);
  window->roadMouseRelease(kLeft, dot);  // a click, no drag
  EXPECT_EQ(window->lessonList()->selectedLesson(), 2);
  EXPECT_EQ(window->road()->selectedMark(), 2);
  EXPECT_EQ(window->viewer()->neuronText()->text(), QString::number(places[2].neuron));
  EXPECT_EQ(window->trainer().pose().carX, pose.carX) << "the car stays";
  EXPECT_EQ(window->trainer().pose().carY, pose.carY);
}

TEST_F(LessonListTest, RecoveryCopyKeepsThePlaces) {
  teachThree();
  const QString root = dir.path() + "/recovery";
  RecoveryDetails details;
  details.lessons = window->history().lessons();
  details.neurons = library().NX_Read(REG_COMMITTED);
  QString written;
  {
    RecoveryCopy copy(dir.path() + "/written");  // a Roadmind that ends without a clean exit
    ASSERT_EQ(copy.write(library(), true, nullptr, details), "");
    written = copy.folder();
  }
  // Its folder as another process would have left it.
  ASSERT_TRUE(QDir().mkpath(root));
  ASSERT_TRUE(QDir().rename(written, root + "/session-1"));
  ScriptedDialogs otherDialogs;
  MainWindow again(library(), buildBin(), *findTemplateFolder(buildBin()), cars, &otherDialogs);
  again.keepRecoveryCopies(root);
  otherDialogs.answers = {true};
  again.start();
  ASSERT_EQ(otherDialogs.questions.size(), 1) << otherDialogs.messages.join("|").toStdString();
  EXPECT_EQ(again.history().lessons().places, details.lessons.places);
  EXPECT_EQ(again.road()->lessonMarks(), window->road()->lessonMarks());
}

TEST_F(LessonListTest, ProgressChartShowsTheDrivingOfEachLessonCountAndGrowsAsTheCarDrives) {
  ProgressChart* chart = window->progressChart();
  press(Qt::Key_Space, 10);  // no lessons: every view unknown
  press(Qt::Key_Return);
  press(Qt::Key_Space, 4);
  std::vector<QPointF> unknown = chart->points("unknown views");
  ASSERT_EQ(unknown.size(), 2u);
  EXPECT_EQ(unknown[0], QPointF(0, 10));
  const std::vector<QPointF> lessons = chart->points("lessons");
  ASSERT_EQ(lessons.size(), 1u);
  EXPECT_EQ(lessons[0].x(), 1) << "the lesson is marked";
  const double offRoad = chart->points("steps off the road")[1].y();
  press(Qt::Key_Space, 3);
  EXPECT_EQ(chart->points("steps off the road").size(), 2u);
  const ProgressPoint& now = window->history().lessons().progress.back();
  EXPECT_EQ(now.steps, 7) << "the point of one lesson grows as the car drives";
  EXPECT_EQ(chart->points("steps off the road")[1].y(), now.offRoad);
  EXPECT_GE(now.offRoad, offRoad);
  EXPECT_EQ(chart->points("laps")[1].y(), now.laps);
}

}  // namespace
}  // namespace roadmind
