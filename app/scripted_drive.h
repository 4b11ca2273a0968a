// Driving steps without the timer, with laps counted by checkpoints passed
// in order: for the scripted mode, the end-to-end test and the teacher.
#pragma once

#include <functional>
#include <vector>

#include "app/road_shapes.h"
#include "app/trainer.h"

namespace roadmind {

class LapCounter {
 public:
  // A lap is completed on coming back to checkpoint 0 after passing the
  // others in order; a checkpoint counts within `radius` pixels.  With a
  // single checkpoint the car must first have left it by twice the radius.
  explicit LapCounter(std::vector<CircuitPoint> checkpoints, double radius = 40);
  // True when this position completes a lap.
  bool passed(double x, double y);
  // The car was taken back along its way: with a single checkpoint it must
  // leave it again before coming back counts.
  void backedUp() { away_ = false; }
  int laps() const { return laps_; }

 private:
  std::vector<CircuitPoint> checkpoints_;
  double radius_;
  size_t next_ = 1;
  bool away_ = false;
  int laps_ = 0;
};

struct DriveReport {
  int steps = 0;
  int laps = 0;
  int unknownViews = 0;
  int offRoad = 0;
};

// Whether the car's centre is on the road: a road pixel of RoadImage.
bool carOnRoad(const AppState& s);

// Makes `steps` driving steps; `onLap(lap, step)` is told of every lap.
DriveReport driveSteps(Trainer& trainer, int steps, LapCounter& laps,
                       const std::function<void(int lap, int step)>& onLap = nullptr);

}  // namespace roadmind
