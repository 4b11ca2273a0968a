// The trainer's procedures: car motion, the road view, lessons and driving
// steps, over the application state and the Oculon library.  No widgets:
// the window forwards its events here, and tools drive the same procedures.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "app/app_state.h"
#include "app/oculon_binding.h"
#include "app/trainer_view.h"

namespace roadmind {

inline constexpr int kCarSize = 41;        // the car image, pixels
inline constexpr int kCarPictures = 72;    // one every 5 degrees
inline constexpr int kSpeedLimit = 1310;   // 25 x Speed fits 16 bits
inline constexpr int kNoCorrection = 360;  // the category of "go straight on"

// The nearest integer, a value exactly halfway going to the even neighbour.
int16_t roundHalfEven(double v);

// A turn in degrees held within -179 to 180, as the heading is held within
// 0 to 359: the same turn, so the same lesson.
int16_t wrapTurn(int degrees);

// A place and heading of the car.
struct CarPlace {
  int16_t x = 0, y = 0, heading = 0;
  bool operator==(const CarPlace&) const = default;
};

// Where the car stands and what the next lesson would teach: what dragging
// the car, Forget and the file commands change and their undo gives back.
struct CarPose {
  int16_t carX = 0, carY = 0, heading = 0, correction = 0, speed = 1, historyTop = 0;
  bool carPlaced = true;
  std::array<uint16_t, 256> featureVector{};
  CarPlace viewPlace;  // where the car stood when the view was taken
};

// Where a forward move of `speed` from (x, y) at `heading` ends on a picture
// of width x height pixels, 20 pixels inside it; `held` tells whether the
// edge held it back.
struct MoveEnd {
  int16_t x = 0, y = 0;
  bool held = false;
};
MoveEnd moveEnd(int16_t x, int16_t y, int16_t heading, int16_t speed, bool backward, int width, int height);

// The share, 0 to 1, of the square ahead of a car at `place` (the view a
// lesson teaches) that lies beyond the edge of a picture of width x height
// pixels, where the picture's border pixels are repeated.
double offPictureShare(const CarPlace& place, int width, int height);

class Trainer {
 public:
  Trainer(OculonBinding& oculon, TrainerView& view) : oculon_(oculon), view_(view) {}
  // RoadImage's pixels belong to the library, which frees them.
  ~Trainer();
  Trainer(const Trainer&) = delete;
  Trainer& operator=(const Trainer&) = delete;

  AppState& state() { return s_; }
  const AppState& state() const { return s_; }

  // Start-up once the road picture is in place: the engine, the
  // demonstration knowledge (if `knowledgePath` is not empty), the region,
  // the car in the middle and the first view.
  void start(const char* knowledgePath);
  // The same over the engine as it is: the road, the region, the count of
  // the network's neurons, the car in the middle and the first view.
  void attach();
  // Copies the road picture into RoadImage.
  void captureRoad();

  // Car motion and road view.
  void moveCar(int16_t heading, int16_t speed, bool backward);
  // The car in the middle, pointing up, with its view taken: a lesson
  // right after it teaches what the car sees there.
  void resetCar();
  void backTrack();

  // Teaching and driving.
  void extractFeatureVector();
  void learn(uint16_t category);
  void nextMove();
  void lesson();
  // The category Enter would teach now.
  uint16_t lessonCategory() const;
  // Where the next driving step takes the car when the network answers
  // the lesson Enter would teach now.
  CarPlace nextStepWithLesson() const;
  // Where the car stood, and its heading, when FeatureVector was taken.
  const CarPlace& viewPlace() const { return viewPlace_; }
  // How much of that view lies beyond the picture's edge, 0 to 1.
  double viewOffPicture() const { return offPictureShare(viewPlace_, s_.roadImage.width, s_.roadImage.height); }
  void forget();
  // The Largest field that start-up and Forget give the network: 32768
  // unless the person chose another.
  void setLargestField(uint16_t field) { largestField_ = field; }
  uint16_t largestField() const { return largestField_; }
  // The next lesson teaches straight on; the heading stays.
  void clearCorrection();

  CarPose pose() const;
  // Puts the car back as `pose` had it, redrawn with its view ahead.
  void setPose(const CarPose& pose);
  // Shows the speed, the correction and the heading again.
  void showValues();
  // The application's count of committed neurons, shown.
  void setCommittedCount(int16_t count);

  // Enter gives its lesson through `runner` (the window records it for
  // undo) instead of calling lesson() itself.
  void setLessonRunner(std::function<void()> runner) { lessonRunner_ = std::move(runner); }

  // Events of the main window.
  void keyDown(int16_t code);
  void stepClicked() { nextMove(); }
  void runClicked();
  void stopClicked();
  void timerTick() { nextMove(); }
  // Whether the last driving step met a view the network did not know.
  bool lastStepUnknown() const { return lastStepUnknown_; }
  // Whether the last driving step was cut short by the picture's edge.
  bool lastStepAtEdge() const { return lastStepAtEdge_; }

 private:
  void steer(int newCorrection);
  // Fills FeatureVector; the public extractFeatureVector also tells the
  // view.
  void extract();

  OculonBinding& oculon_;
  TrainerView& view_;
  AppState s_;
  bool lastStepUnknown_ = false;
  bool lastStepAtEdge_ = false;
  bool clamped_ = false;  // the last move was held inside the picture
  CarPlace viewPlace_;
  uint16_t largestField_ = 0x8000;
  std::function<void()> lessonRunner_;
};

}  // namespace roadmind
