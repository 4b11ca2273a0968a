// The network panel is always the present: after every change of the car,
// the road or the network it shows the view the next lesson would teach
// and the answer to it.  It used to keep the corner's view and "turn left
// 5°" after Space x 30 and Backspace x 10, and to go stale after Forget,
// Load Knowledge, Clear background and a car drag.
#include <QAction>
#include <QStatusBar>

#include "app/network_panel_model.h"
#include "app/window_test_support.h"

namespace roadmind {
namespace {

constexpr int kLeft = 1, kRight = 2;

class PanelPresentTest : public DemoWindowTest {
 protected:
  NetworkPanel* panel() { return window->panel(); }
  void undo() { window->findChild<QAction*>("mnuUndo")->trigger(); }
  void redo() { window->findChild<QAction*>("mnuRedo")->trigger(); }

  // What the next lesson teaches, found by giving it and taking it back:
  // the lesson's vector lands in the neuron it commits, or else in the
  // first free neuron, which keeps every vector the network is given.
  View taughtByTheNextLesson() {
    const int before = library().NX_Read(REG_COMMITTED);
    press(Qt::Key_Return);
    const int after = library().NX_Read(REG_COMMITTED);
    const NeuronRecord r = readNeuron(library(), after > before ? after - 1 : after);
    undo();
    View v;
    std::copy(r.components, r.components + 256, v.begin());
    return v;
  }
  // The panel shows that view, and the answer a fresh reading gives now.
  void expectPresent(const char* after) {
    // As shown, before the lesson that finds the oracle changes anything.
    const QImage seen = panel()->seenPicture().copy();
    const std::string answer = panel()->answerText().toStdString(), state = panel()->stateText().toStdString();
    const int neurons = panel()->holdingsText().section(' ', 0, 0).toInt();
    NetworkPanelModel fresh(library());
    fresh.readNetwork(window->trainer().state().featureVector, window->expertStyle());
    EXPECT_EQ(answer, fresh.reading().answerWords()) << after;
    EXPECT_EQ(state, fresh.reading().stateWords()) << after;
    EXPECT_EQ(neurons, library().NX_Read(REG_COMMITTED)) << after;
    const View taught = taughtByTheNextLesson();
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(qBlue(seen.pixel(i % 16, i / 16)), std::min<int>(taught[i], 255)) << after << ", component " << i;
  }
};

TEST_F(PanelPresentTest, EveryChangeOfCarRoadOrNetworkIsShown) {
  const QString demoKnowledge = demoKnowledgePath(buildBin());
  const QString demoRoad = demoBackgroundPath(buildBin());
  struct Step {
    const char* name;
    std::function<void()> act;
  };
  const Step walk[] = {
      {"start-up", [] {}},
      {"Space x 30", [&] { press(Qt::Key_Space, 30); }},
      {"Backspace x 10", [&] { press(Qt::Key_Backspace, 10); }},
      {"turning after a lesson",
       [&] {
         press(Qt::Key_Return);
         press(Qt::Key_Left, 2);
       }},
      {"a car drag",
       [&] {
         window->roadMouseMove(kLeft, QPoint(380, 100));
         window->roadMouseRelease(kLeft, QPoint(380, 100));
       }},
      {"undoing the drag", [&] { undo(); }},
      {"redoing it", [&] { redo(); }},
      {"Expert chosen", [&] { window->driveOption(1)->setChecked(true); }},
      {"Forget",
       [&] {
         dialogs.saveAnswers = {SaveChoice::Discard};
         window->findChild<QPushButton*>("Forget")->click();
       }},
      {"undoing Forget", [&] { undo(); }},
      {"Load Knowledge",
       [&] {
         dialogs.saveAnswers = {SaveChoice::Discard};
         dialogs.files = {demoKnowledge};
         window->loadKnowledge();
       }},
      {"a stroke",
       [&] {
         window->roadMouseMove(kRight, QPoint(300, 300));
         window->roadMouseRelease(kRight, QPoint(300, 300));
       }},
      {"Clear background",
       [&] {
         dialogs.saveAnswers = {SaveChoice::Discard};
         window->clearBackground();
       }},
      {"undoing the clearing", [&] { undo(); }},
      {"Load Background",
       [&] {
         dialogs.saveAnswers = {SaveChoice::Discard};
         dialogs.files = {demoRoad};
         window->loadBackground();
       }},
      {"Trainee chosen and a step",
       [&] {
         window->driveOption(0)->setChecked(true);
         press(Qt::Key_Space);
       }},
  };
  for (const Step& step : walk) {
    step.act();
    expectPresent(step.name);
  }
}

TEST_F(PanelPresentTest, ForgetAndLoadsStartTheLessonsAfresh) {
  press(Qt::Key_Left, 2);
  press(Qt::Key_Return);
  press(Qt::Key_Return);
  press(Qt::Key_Right, 2);
  ASSERT_EQ(window->history().lessons().given, 2);
  ASSERT_TRUE(window->statusBar()->currentMessage().startsWith("Enter teaches: turn right 10°"));
  struct Case {
    const char* name;
    std::function<void()> act;
    QString message;
  };
  const QString knowledge = demoKnowledgePath(buildBin());
  const Case cases[] = {
      {"Forget", [&] { window->findChild<QPushButton*>("Forget")->click(); },
       "Forgot every lesson: the network is empty"},
      {"Load Knowledge",
       [&] {
         dialogs.saveAnswers = {SaveChoice::Discard};
         dialogs.files = {knowledge};
         window->loadKnowledge();
       },
       "Loaded demo.brn: "},
  };
  for (const Case& c : cases) {
    press(Qt::Key_Return);
    press(Qt::Key_Left, 3);
    const int given = window->history().lessons().given;
    c.act();
    EXPECT_EQ(window->trainer().state().correction, 0) << c.name;
    EXPECT_EQ(window->text("TxtCorrection")->text(), "0") << c.name;
    EXPECT_EQ(window->history().lessons().given, 0) << c.name;
    EXPECT_EQ(panel()->lessonText(), "none yet") << c.name << ": the old network's lesson";
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(c.message))
        << c.name << ": " << window->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(window->scoreText().endsWith("lessons 0")) << window->scoreText().toStdString();
    press(Qt::Key_Return);
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("Lesson 1:")) << c.name;
    undo();
    undo();
    EXPECT_EQ(window->history().lessons().given, given) << c.name << ": its undo gives the lessons back";
  }
}

TEST_F(PanelPresentTest, PanelNamesNeuronsInWordsWithALegendNumbersAndTooltips) {
  window->driveOption(1)->setChecked(true);
  const AppState& s = window->trainer().state();
  ASSERT_GT(s.committedCount, 8);
  const std::vector<FiringNeuron>& nearest = panel()->firing();
  ASSERT_FALSE(nearest.empty());
  EXPECT_EQ(panel()->firingTitle(), "Nearest neurons (Expert: every neuron answers)");
  const FiringNeuron& best = nearest.front();
  EXPECT_TRUE(panel()->rememberedText().startsWith(QString("neuron %1 (").arg(best.index)))
      << panel()->rememberedText().toStdString();
  EXPECT_TRUE(panel()->rememberedText().contains(QString("distance %1, field %2").arg(best.distance).arg(best.field)));
  EXPECT_FALSE(panel()->rememberedText().contains("=")) << "no raw codes";
  EXPECT_FALSE(panel()->stateText().startsWith("uncertain")) << panel()->stateText().toStdString();
  EXPECT_FALSE(panel()->legendText().isEmpty());
  for (size_t i = 0; i < nearest.size(); ++i)
    EXPECT_TRUE(panel()->firingToolTip(static_cast<int>(i)).contains(QString("%1 away").arg(nearest[i].distance))) << i;
  EXPECT_TRUE(panel()->firingToolTip(static_cast<int>(nearest.size())).isEmpty());
  const NetworkHoldings& h = panel()->holdings();
  for (size_t i = 0; i < h.categories.size(); ++i)
    EXPECT_TRUE(
        panel()->categoryToolTip(static_cast<int>(i)).contains(QString("%1 neuron").arg(h.categories[i].neurons)))
        << i;
  window->driveOption(0)->setChecked(true);
  EXPECT_EQ(panel()->firingTitle(), "Firing neurons, nearest first");
}

// The README's picture (then 36 steps of scripts/screenshot.sh) showed the
// panel on a uniform straight; 36 steps from the start the car is in the
// middle of the first bend and the panel turns it.
TEST_F(PanelPresentTest, ReadmePictureShowsThePanelMidCurve) {
  for (int i = 0; i < 36; ++i) window->trainer().nextMove();
  EXPECT_TRUE(panel()->answerText().startsWith("turn left")) << panel()->answerText().toStdString();
  const QImage& seen = panel()->seenPicture();
  int grass = 0, road = 0;
  for (int i = 0; i < 256; ++i) (qBlue(seen.pixel(i % 16, i / 16)) < 96 ? grass : road) += 1;
  EXPECT_GT(grass, 8) << "the bend's edge is in view";
  EXPECT_GT(road, 8);
}

}  // namespace
}  // namespace roadmind
