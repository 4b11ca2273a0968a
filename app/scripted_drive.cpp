/*
 * Counts laps by checkpoints passed in order and drives the trainer step by step. For each step it
 * records unknown views and positions off the road.
 */
#include "app/scripted_drive.h"

#include <cmath>

namespace roadmind {

LapCounter::LapCounter(std::vector<CircuitPoint> checkpoints, double radius)
    : checkpoints_(std::move(checkpoints)), radius_(radius) {
  // The car starts at checkpoint 0, so with several checkpoints the next one to reach is 1.
  if (checkpoints_.size() == 1) next_ = 0;
}

bool LapCounter::passed(double x, double y) {
  if (checkpoints_.empty()) return false;
  const CircuitPoint& c = checkpoints_[next_];
  const double d = std::hypot(x - c.x, y - c.y);
  if (checkpoints_.size() == 1) {
    // With the default radius of 40, the car must first get more than 80 pixels away and then come
    // back within 40.
    if (d > 2 * radius_) away_ = true;
    if (!away_ || d > radius_) return false;
    away_ = false;
    ++laps_;
    return true;
  }
  if (d > radius_) return false;
  const bool lap = next_ == 0;
  // With 8 checkpoints, reaching 1 through 7 and then 0 counts one lap and looks for 1 again.
  next_ = (next_ + 1) % checkpoints_.size();
  if (lap) ++laps_;
  return lap;
}

bool carOnRoad(const AppState& s) {
  const VXImage& road = s.roadImage;
  // This is a byte comparison that falls halfway between the grass's 0 and the road's 192.
  if (road.pixels == nullptr || s.carX < 0 || s.carY < 0 || s.carX >= road.width || s.carY >= road.height) return false;
  // Grass is green (blue 0), the road grey (blue 192).
  return road.pixels[s.carY * road.stride + s.carX * road.bytesPerPixel] >= 96;
}

DriveReport driveSteps(Trainer& trainer, int steps, LapCounter& laps,
                       const std::function<void(int lap, int step)>& onLap) {
  DriveReport report;
  for (int i = 0; i < steps; ++i) {
    trainer.nextMove();
    ++report.steps;
    if (trainer.lastStepUnknown()) ++report.unknownViews;
    const AppState& s = trainer.state();
    if (!carOnRoad(s)) ++report.offRoad;
    // The callback gets the lap count so far and the step, counted from 1, at which that lap
    // ended.
    if (laps.passed(s.carX, s.carY) && onLap) onLap(laps.laps(), report.steps);
  }
  report.laps = laps.laps();
  return report;
}

}  // namespace roadmind
