// The trainer's procedures driven without a window, over the real library.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/headless_view.h"
#include "app/key_codes.h"
#include "app/library_for_tests.h"
#include "app/trainer.h"

namespace roadmind {
namespace {

class TrainerTest : public ::testing::Test {
 protected:
  HeadlessView view;
  Trainer trainer{library(), view};
  AppState& s = trainer.state();

  void SetUp() override { trainer.start(nullptr); }
  void keys(std::initializer_list<int16_t> codes) {
    for (int16_t c : codes) trainer.keyDown(c);
  }
};

TEST_F(TrainerTest, ResetCarStandsInTheMiddleOfTheDefaultRoad) {
  EXPECT_EQ(s.carX, 400);
  EXPECT_EQ(s.carY, 300);
  EXPECT_FLOAT_EQ(view.carLeft, 379.5f);
  EXPECT_FLOAT_EQ(view.carTop, 279.5f);
  EXPECT_EQ(s.roiX, 400);
  EXPECT_EQ(s.roiY, 256);
  const OutlineLine* l = view.outline;
  EXPECT_FLOAT_EQ(l[0].x1, 376);
  EXPECT_FLOAT_EQ(l[0].y1, 232);
  EXPECT_FLOAT_EQ(l[0].x2, 424);
  EXPECT_FLOAT_EQ(l[1].y2, 280);
  EXPECT_FLOAT_EQ(l[2].x2, 376);
  EXPECT_FLOAT_EQ(l[3].x2, l[0].x1) << "the outline closes";
  EXPECT_FLOAT_EQ(l[3].y2, l[0].y1);
  EXPECT_EQ(view.carPicture, 1);
  EXPECT_EQ(view.speedText, 25);
  EXPECT_EQ(view.correction, 0);
  EXPECT_EQ(view.heading, 0);
  EXPECT_EQ(view.neurons, 0);
  EXPECT_TRUE(s.carPlaced);
  EXPECT_EQ(s.roiRegion.left, 376);
  EXPECT_EQ(s.roiRegion.top, 232);
}

TEST_F(TrainerTest, OneStepAtSeveralHeadings) {
  struct Case {
    int16_t heading;
    int16_t x, y, roiX, roiY;
    int picture;
  };
  const Case cases[] = {
      {0, 400, 295, 400, 251, 1},
      {45, 404, 296, 435, 265, 10},
      {90, 405, 300, 449, 300, 19},
      {180, 400, 305, 400, 349, 37},
  };
  for (const Case& c : cases) {
    s.carX = 400;
    s.carY = 300;
    trainer.moveCar(c.heading, 1, false);
    EXPECT_EQ(s.carX, c.x) << "heading " << c.heading;
    EXPECT_EQ(s.carY, c.y) << "heading " << c.heading;
    EXPECT_EQ(s.roiX, c.roiX) << "heading " << c.heading;
    EXPECT_EQ(s.roiY, c.roiY) << "heading " << c.heading;
    EXPECT_EQ(view.carPicture, c.picture);
  }
}

TEST_F(TrainerTest, MovesStopTwentyPixelsInsideThePicture) {
  trainer.moveCar(90, 200, false);
  EXPECT_EQ(s.carX, 780);
  trainer.moveCar(0, 200, false);
  EXPECT_EQ(s.carY, 20);
  trainer.moveCar(0, -200, false);  // a negative speed runs backwards
  EXPECT_EQ(s.carY, 580);

  HeadlessView narrow(30, 100);
  Trainer t(library(), narrow);
  t.start(nullptr);
  EXPECT_EQ(t.state().carX, 10) << "narrower than 40: W - 20";
}

TEST_F(TrainerTest, SpeedZeroTurnsInPlace) {
  trainer.moveCar(90, 0, false);
  EXPECT_EQ(s.carX, 400);
  EXPECT_EQ(s.carY, 300);
  EXPECT_EQ(view.carPicture, 19);
  EXPECT_EQ(s.roiX, 444);
  trainer.moveCar(358, 0, false);
  EXPECT_EQ(view.carPicture, 1) << "index 73 wraps to the picture of 0 degrees";
  trainer.moveCar(357, 0, false);
  EXPECT_EQ(view.carPicture, 72);
}

TEST_F(TrainerTest, BackTrackRightAfterStartUsesTheEmptySlot199) {
  s.heading = 40;
  trainer.backTrack();
  EXPECT_EQ(s.historyTop, 199);
  EXPECT_EQ(s.heading, 0);
  EXPECT_EQ(s.carX, 400);
  EXPECT_EQ(s.carY, 300);
}

TEST_F(TrainerTest, BackTrackStepsThroughTheLast200MovesThenWraps) {
  for (int i = 0; i < 205; ++i) {
    s.heading = static_cast<int16_t>(i % 72 * 5);
    s.speed = 0;  // stand still: only the headings are recorded
    trainer.nextMove();
  }
  EXPECT_EQ(s.historyTop, 5);
  for (int k = 1; k <= 200; ++k) {
    trainer.backTrack();
    ASSERT_EQ(s.heading, (205 - k) % 72 * 5) << "press " << k;
  }
  trainer.backTrack();
  EXPECT_EQ(s.heading, 204 % 72 * 5) << "the 201st press wraps to the newest move";
}

TEST_F(TrainerTest, BackTrackRunsTheMoveBackwards) {
  s.speed = 2;
  trainer.nextMove();  // unknown view: straight on, 10 pixels
  EXPECT_EQ(s.carY, 290);
  trainer.backTrack();
  EXPECT_EQ(s.carY, 300);
  EXPECT_EQ(s.speed, 2);
}

// Steps that ran the car into the picture's edge were replayed one by one
// by Backspace, which then seemed to do nothing, and the step the edge cut
// short was run backwards in full, past where it began.
TEST_F(TrainerTest, BackspaceGoesStraightPastStepsStuckAtTheEdge) {
  trainer.lesson();  // straight on, known everywhere on the plain road
  s.carY = 27;
  trainer.nextMove();                               // 27 -> 22
  trainer.nextMove();                               // 22 -> 20, cut short by the edge
  for (int i = 0; i < 40; ++i) trainer.nextMove();  // stuck at 20
  ASSERT_EQ(s.carY, 20);
  trainer.backTrack();
  EXPECT_EQ(s.carY, 22) << "one press undoes the step the edge cut short, and only it";
  trainer.backTrack();
  EXPECT_EQ(s.carY, 27);
  // Turned while stuck, the car keeps the heading of the step undone.
  EXPECT_EQ(s.heading, 0);
}

// The guide and the road show where the next step goes once Enter has
// taught the correction: on the plain road every view is the same, so the
// step after the lesson answers with it.
TEST_F(TrainerTest, NextStepWithTheLessonIsWhereTheCarGoes) {
  trainer.lesson();
  keys({keys::kRight, keys::kRight, keys::kRight});
  ASSERT_EQ(s.heading, 30);
  ASSERT_EQ(s.correction, 15);
  const CarPlace ahead = trainer.nextStepWithLesson();
  EXPECT_EQ(ahead.heading, 45) << "the step adds the correction to the heading once more";
  keys({keys::kEnter});
  trainer.nextMove();
  EXPECT_EQ((CarPlace{s.carX, s.carY, s.heading}), ahead);
}

TEST_F(TrainerTest, ShareOfTheViewBeyondThePictureEdge) {
  const struct {
    int16_t x, y, heading;
    double share;
  } cases[] = {
      {400, 300, 0, 0.0},      // in the middle
      {400, 20, 0, 1.0},       // at the top edge, heading out: the square lies wholly beyond it
      {20, 300, 270, 1.0},     // the same at the left edge
      {20, 300, 0, 4 / 48.0},  // beside the left edge, heading up: four columns beyond it
      {400, 20, 180, 0.0},     // at the top edge, heading in
  };
  for (const auto& c : cases) {
    s.carX = c.x;
    s.carY = c.y;
    s.heading = c.heading;
    trainer.moveCar(c.heading, 0, false);
    trainer.extractFeatureVector();
    EXPECT_NEAR(trainer.viewOffPicture(), c.share, 1e-9) << c.x << ", " << c.y << " at " << c.heading;
  }
}

TEST_F(TrainerTest, SteeringCorrectionsGrowAndReverse) {
  trainer.lesson();
  keys({keys::kRight});
  EXPECT_EQ(view.correction, 5);
  EXPECT_EQ(view.heading, 5);
  keys({keys::kRight});
  EXPECT_EQ(view.correction, 10);
  EXPECT_EQ(view.heading, 15);
  keys({keys::kRight});
  EXPECT_EQ(view.correction, 15);
  EXPECT_EQ(view.heading, 30);
  keys({keys::kLeft});
  EXPECT_EQ(s.correction, -5);
  EXPECT_EQ(s.heading, 25);
}

TEST_F(TrainerTest, AnotherKeyBetweenKeepsTheCorrectionGoing) {
  keys({keys::kRight, keys::kShift, keys::kLeft});
  EXPECT_EQ(s.correction, 0);
  EXPECT_EQ(s.heading, 5);
  EXPECT_EQ(s.lastKey, keys::kLeft);
}

TEST_F(TrainerTest, SpeedKeysAndTheirLimits) {
  keys({keys::kDown});
  EXPECT_EQ(view.speedText, 0);
  keys({keys::kDown});
  EXPECT_EQ(view.speedText, -25);
  s.speed = 1310;
  keys({keys::kUp});
  EXPECT_EQ(s.speed, 1310);
}

// The correction was allowed to grow to 360 (and a key then did nothing)
// while the heading wraps; it is now held within -179 to 180 as the same
// turn, so the lesson and the heading come out as before.
TEST_F(TrainerTest, CorrectionsWrapWithinAHalfTurnAndTeachTheSameLesson) {
  trainer.lesson();  // a lesson given: the next ones are not the first
  const struct {
    int16_t correction, key, heading, wrapped, newHeading;
    uint16_t category;
  } cases[] = {
      {175, keys::kRight, 0, 180, 180, 180},   {180, keys::kRight, 0, -175, 185, 185},
      {-175, keys::kLeft, 100, 180, 280, 180}, {-180, keys::kLeft, 10, 175, 185, 175},
      {355, keys::kRight, 0, 0, 0, 360},
  };
  for (const auto& c : cases) {
    s.correction = c.correction;
    s.heading = c.heading;
    s.lastKey = c.key;
    keys({c.key});
    EXPECT_EQ(s.correction, c.wrapped) << c.correction;
    EXPECT_EQ(s.heading, c.newHeading) << c.correction;
    EXPECT_EQ(trainer.lessonCategory(), c.category) << c.correction;
  }
}

TEST_F(TrainerTest, ZeroClearsTheCorrectionAndEscapeStopsTheCar) {
  trainer.lesson();
  keys({keys::kRight, keys::kRight});
  ASSERT_EQ(s.correction, 10);
  keys({keys::kZero});
  EXPECT_EQ(s.correction, 0);
  EXPECT_EQ(view.correction, 0);
  EXPECT_EQ(s.heading, 15) << "the car keeps its heading";
  EXPECT_EQ(trainer.lessonCategory(), kNoCorrection);
  keys({keys::kLeft});
  EXPECT_EQ(s.correction, -5) << "and the next press starts afresh";
  keys({keys::kSlash});
  ASSERT_TRUE(view.timer);
  keys({keys::kEscape});
  EXPECT_FALSE(view.timer) << "Escape did not stop a running car";
  keys({keys::kEscape});
  EXPECT_FALSE(view.timer);
}

// A car pushed against the picture's edge sat there, step after step,
// reading "straight on, known".
TEST_F(TrainerTest, StepIntoTheEdgeStopsTheRun) {
  trainer.lesson();  // straight on, known everywhere on the plain road
  view.timer = true;
  s.carY = 27;
  trainer.nextMove();
  EXPECT_EQ(s.carY, 22);
  EXPECT_FALSE(trainer.lastStepAtEdge());
  EXPECT_TRUE(view.timer);
  trainer.nextMove();
  EXPECT_EQ(s.carY, 20);
  EXPECT_TRUE(trainer.lastStepAtEdge());
  EXPECT_FALSE(view.timer);
  s.speed = 0;
  trainer.nextMove();
  EXPECT_FALSE(trainer.lastStepAtEdge()) << "standing still is no move into the edge";
}

TEST_F(TrainerTest, SlashTogglesTheTimerWithoutMovingTheFocus) {
  keys({keys::kSlash});
  EXPECT_TRUE(view.timer);
  EXPECT_EQ(view.roadFocused, 0);
  keys({keys::kSlash});
  EXPECT_FALSE(view.timer);
}

TEST_F(TrainerTest, UnknownViewStopsTheRunButTheCarStillMoves) {
  view.timer = true;
  keys({keys::kSpace});
  EXPECT_TRUE(view.unknownShown);
  EXPECT_EQ(view.beeps, 1);
  EXPECT_FALSE(view.timer);
  EXPECT_EQ(view.roadFocused, 1);
  EXPECT_EQ(s.carY, 295);
  EXPECT_EQ(view.eventRounds, 1);
  view.expert = true;
  trainer.nextMove();
  EXPECT_TRUE(view.unknownShown) << "Expert too, while no neuron exists";
}

TEST_F(TrainerTest, FirstLessonIsAlwaysNoCorrection) {
  s.correction = 15;
  keys({keys::kEnter});
  EXPECT_EQ(view.neurons, 1);
  EXPECT_EQ(view.correction, 0);
  EXPECT_EQ(library().NX_Read(REG_LAST_CATEGORY), 0xFFFF);
  trainer.nextMove();  // the uniform road looks the same everywhere
  EXPECT_FALSE(view.unknownShown);
  EXPECT_EQ(library().NX_Read(REG_LAST_CATEGORY), 360);
  EXPECT_EQ(s.heading, 0) << "360 is no turn";
}

TEST_F(TrainerTest, LeftCorrectionsAreTaughtAsAngles) {
  trainer.lesson();  // 360 into the empty network
  library().NX_Write(REG_COMMITTED, 0);
  s.committedCount = 1;  // the application's count, not the engine's
  s.correction = -15;
  trainer.lesson();
  trainer.nextMove();
  EXPECT_EQ(library().NX_Read(REG_LAST_CATEGORY), 345);
  EXPECT_EQ(s.heading, 345) << "15 degrees to the left";
}

TEST_F(TrainerTest, RecognisedTurnsWrapAndDropTheDegenerateBit) {
  s.heading = 357;
  trainer.learn(5);
  trainer.nextMove();
  EXPECT_EQ(s.heading, 2);
  trainer.forget();
  EXPECT_EQ(view.neurons, 0);
  EXPECT_EQ(s.heading, 0);
  trainer.learn(5);
  trainer.learn(9);  // both become degenerate: 0x8005 wins the tie
  trainer.nextMove();
  EXPECT_EQ(library().NX_Read(REG_LAST_CATEGORY), 0x8005);
  EXPECT_EQ(s.heading, 5);
}

TEST_F(TrainerTest, LessonAfterAnExpertStepIsTaughtInRadialBasisMode) {
  s.featureVector.fill(0);
  trainer.learn(5);
  s.featureVector.fill(200);
  trainer.learn(9);  // 51200 away: outside neuron 0's field of 32768
  ASSERT_EQ(view.neurons, 2);
  view.expert = true;
  trainer.nextMove();  // leaves nearest-neighbour mode on
  // Only neuron 1 (category 9) is near enough to fire, so category 5 needs a
  // neuron of its own; in nearest-neighbour mode neuron 0 would fire too.
  s.featureVector.fill(255);
  trainer.learn(5);
  EXPECT_EQ(view.neurons, 3);
  uint16_t record[260];
  library().NX_ReadNeuron(0, record);
  EXPECT_EQ(record[257], 0x8000) << "neuron 0 did not fire, so its field stays";
}

TEST_F(TrainerTest, FirstLessonAfterLoadingKnowledgeIsNotForAnEmptyNetwork) {
  trainer.lesson();
  const std::string path = ::testing::TempDir() + "roadmind-start.brn";
  ASSERT_EQ(library().NX_SaveBRN(path.c_str()), 1);
  trainer.start(path.c_str());
  std::remove(path.c_str());
  EXPECT_EQ(s.committedCount, 1);
  EXPECT_EQ(view.neurons, 1);
  s.featureVector.fill(200);
  s.correction = 15;
  trainer.lesson();
  EXPECT_EQ(view.neurons, 2);
  uint16_t record[260];
  library().NX_ReadNeuron(1, record);
  EXPECT_EQ(record[259], 15) << "the correction steered, not straight on";
}

TEST_F(TrainerTest, ExpertStyleWritesNearestNeighbourMode) {
  trainer.lesson();
  view.expert = true;
  trainer.nextMove();
  EXPECT_EQ(library().NX_Read(REG_STATUS) & STATUS_KNN, STATUS_KNN);
  view.expert = false;
  trainer.nextMove();
  EXPECT_EQ(library().NX_Read(REG_STATUS) & STATUS_KNN, 0);
}

}  // namespace
}  // namespace roadmind
