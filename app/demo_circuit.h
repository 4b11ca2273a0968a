// The demonstration road: a closed circuit on an 800 x 600 picture whose
// first straight runs up through the picture's centre, where the car
// starts.  The road generator draws it; lap counting uses its checkpoints.
#pragma once

#include <vector>

namespace roadmind {

struct CircuitPoint {
  double x, y;
  double heading;  // degrees, 0 up, clockwise: the driving direction
};

inline constexpr int kDemoWidth = 800;
inline constexpr int kDemoHeight = 600;
inline constexpr double kDemoRoadHalfWidth = 30;  // like the radius-30 brush

// Points along the centre line, `spacing` pixels apart, once round.
std::vector<CircuitPoint> demoCentreLine(double spacing = 1.0);

// Places the car passes in order on every lap.
std::vector<CircuitPoint> demoCheckpoints();

}  // namespace roadmind
