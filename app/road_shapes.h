// The roads Roadmind ships: closed circuits of straights and arcs, each on
// its own picture, grey road on green grass.  The demonstration road comes
// first, then six of rising difficulty.  Every centre line passes the
// middle of its picture heading up, which is where Roadmind puts the car,
// so a shipped road loaded as a background can be driven at once.  The
// road generator draws them at build time; lap counting and the test drive
// use their checkpoints.
#pragma once

#include <string>
#include <vector>

namespace roadmind {

struct CircuitPoint {
  double x, y;
  double heading;  // degrees, 0 up, clockwise: the driving direction
};

// A straight of `length` pixels (turn 0), or an arc of `radius` turning
// `turn` degrees (negative: to the left).
struct RoadPiece {
  double length;
  double radius;
  double turn;
};

struct RoadShape {
  std::string name;   // its picture is background_images/NAME.jpg
  std::string title;  // "figure eight"
  int width = 800, height = 600;
  double halfWidth = 30;          // like the radius-30 brush
  double startX = 0, startY = 0;  // where the centre line begins, heading up
  std::vector<RoadPiece> pieces;
};

// The demonstration road first, then the others by rising difficulty.
const std::vector<RoadShape>& shippedRoads();
const RoadShape& demoRoad();
// The shipped road called `name`, or nothing.
const RoadShape* shippedRoad(const std::string& name);

// Points along the centre line, `spacing` pixels apart, once round.
std::vector<CircuitPoint> centreLine(const RoadShape& road, double spacing = 1.0);

// Places the car passes in order on every lap; the first is where the
// centre line begins.
std::vector<CircuitPoint> checkpoints(const RoadShape& road);

// Where the car starts on a shipped road: the middle of its picture,
// heading up.
CircuitPoint startPosition(const RoadShape& road);

inline constexpr int kDemoWidth = 800;
inline constexpr int kDemoHeight = 600;
inline std::vector<CircuitPoint> demoCentreLine(double spacing = 1.0) { return centreLine(demoRoad(), spacing); }
inline std::vector<CircuitPoint> demoCheckpoints() { return checkpoints(demoRoad()); }

}  // namespace roadmind
