// The trainer's procedures: car motion, the road view, lessons and driving
// steps, over the application state and the Oculon library.  No widgets:
// the window forwards its events here, and tools drive the same procedures.
#pragma once

#include <cstdint>

#include "app/app_state.h"
#include "app/oculon_binding.h"
#include "app/trainer_view.h"

namespace roadmind {

inline constexpr int kCarSize = 41;        // the car image, pixels
inline constexpr int kCarPictures = 72;    // one every 5 degrees
inline constexpr int kSpeedLimit = 1310;   // 25 x Speed fits 16 bits
inline constexpr int kCorrectionLimit = 360;
inline constexpr int kNoCorrection = 360;  // the category of "go straight on"

// The nearest integer, a value exactly halfway going to the even neighbour.
int16_t roundHalfEven(double v);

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
  // Copies the road picture into RoadImage.
  void captureRoad();

  // Car motion and road view.
  void moveCar(int16_t heading, int16_t speed, bool backward);
  void resetCar();
  void backTrack();

  // Teaching and driving.
  void extractFeatureVector();
  void learn(uint16_t category);
  void nextMove();
  void lesson();
  void forget();

  // Events of the main window.
  void keyDown(int16_t code);
  void stepClicked() { nextMove(); }
  void runClicked();
  void stopClicked();
  void timerTick() { nextMove(); }
  // Whether the last driving step met a view the network did not know.
  bool lastStepUnknown() const { return lastStepUnknown_; }

 private:
  void steer(int16_t newCorrection);

  OculonBinding& oculon_;
  TrainerView& view_;
  AppState s_;
  bool lastStepUnknown_ = false;
};

}  // namespace roadmind
