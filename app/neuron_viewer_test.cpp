// The neuron viewer: what it shows for the neurons that matter.
#include "app/window_test_support.h"

namespace roadmind {
namespace {

class NeuronViewerTest : public WindowTest {
 protected:
  // Opens the viewer through the main window's knowledge view and returns it.
  NeuronViewer* open() {
    window->viewKnowledge();
    return window->viewer();
  }
  void teachFresh(uint16_t category) {
    // Forgetting first leaves the lesson as the only committed neuron, neuron 0.
    window->trainer().forget();
    window->trainer().extractFeatureVector();
    window->trainer().learn(category);
  }
};

TEST_F(NeuronViewerTest, EmptyNetworkDisablesTheScrollBar) {
  NeuronViewer* v = open();
  EXPECT_EQ(v->committedText()->text(), "0");
  EXPECT_FALSE(v->scrollBar()->isEnabled());
  EXPECT_EQ(v->categoryText()->text(), "") << "nothing is drawn";
  EXPECT_EQ(v->windowTitle(), "Neuron Contents");
}

TEST_F(NeuronViewerTest, OneNeuronIsShownAtOnce) {
  teachFresh(15);
  NeuronViewer* v = open();
  EXPECT_EQ(v->committedText()->text(), "1");
  EXPECT_TRUE(v->scrollBar()->isEnabled());
  EXPECT_EQ(v->scrollBar()->maximum(), 0);
  EXPECT_EQ(v->neuronText()->text(), "0");
  EXPECT_EQ(v->categoryText()->text(), "15");
  // round(15 / 5) = 3, plus 1 for the 1-based index.
  EXPECT_EQ(v->categoryPictureIndex(), 4);
  EXPECT_EQ(v->fieldText()->text(), "-32768") << "a field of 0x8000 reads as signed";
  EXPECT_FALSE(v->degenerate()->isChecked());
  EXPECT_EQ(v->blocks().size(), QSize(64, 64));
  EXPECT_EQ(v->blocks().pixel(10, 10), qRgb(0, 0, 0)) << "green road: blue samples 0";
}

TEST_F(NeuronViewerTest, CategoriesPickTheNearestCarPicture) {
  // Pairs of category and expected 1-based picture: 360 and 362 both wrap to picture 1, 12 rounds
  // down and 13 rounds up.
  const std::pair<uint16_t, int> cases[] = {{12, 3}, {13, 4}, {362, 1}, {360, 1}, {5, 2}};
  for (auto [category, index] : cases) {
    teachFresh(category);
    NeuronViewer* v = open();
    EXPECT_EQ(v->categoryText()->text(), QString::number(category));
    EXPECT_EQ(v->categoryPictureIndex(), index) << category;
  }
}

TEST_F(NeuronViewerTest, DegenerateNeuronShowsItsCategoryAndTheMark) {
  teachFresh(5);
  window->trainer().learn(9);  // the same view: neuron 0 becomes 32768 + 5
  NeuronViewer* v = open();
  // Moves the bar to neuron 0 the way the person would.
  v->scrollBar()->setValue(0);
  EXPECT_EQ(v->neuronText()->text(), "0");
  EXPECT_EQ(v->categoryText()->text(), "5");
  EXPECT_TRUE(v->degenerate()->isChecked());
  // With the mark masked off, category 5 picks picture 2 like an ordinary 5.
  EXPECT_EQ(v->categoryPictureIndex(), 2);
}

TEST_F(NeuronViewerTest, WhiteComponentsDrawWhiteSquaresAndFullBars) {
  QImage white(800, 600, QImage::Format_RGB32);
  white.fill(qRgb(255, 255, 255));
  // An all-white road makes every component 255.
  window->road()->setPicture(white);
  window->trainer().captureRoad();
  teachFresh(30);
  NeuronViewer* v = open();
  EXPECT_EQ(v->blocks().pixel(63, 63), qRgb(255, 255, 255));
  // A column in the middle, two pixels below the top of the plot.
  EXPECT_EQ(v->plot().pixel(v->plot().width() / 2, 2), qRgb(255, 255, 0)) << "a bar of 255 reaches the top";
}

}  // namespace
}  // namespace roadmind
