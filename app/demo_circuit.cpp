#include "app/demo_circuit.h"

#include <cmath>

namespace roadmind {

namespace {

// A straight (turn 0) or an arc of `radius` turning `turn` degrees
// (negative: to the left).
struct Piece {
  double length;  // straights
  double radius;  // arcs
  double turn;
};

// Counter-clockwise: up through the centre, round the top left, down the
// left side, along the bottom, up the right side, and down a notch back to
// the start with a right-hand hairpin; radii of 60 to 100 pixels.
const Piece kPieces[] = {
    {150, 0, 0},   {0, 60, -90},  {160, 0, 0}, {0, 80, -90},  {200, 0, 0},
    {0, 90, -90},  {420, 0, 0},   {0, 90, -90}, {200, 0, 0},  {0, 80, -90},
    {0, 100, -90}, {110, 0, 0},   {0, 60, 180}};

constexpr double kStartX = 400, kStartY = 330;
constexpr double kDegree = M_PI / 180;

}  // namespace

std::vector<CircuitPoint> demoCentreLine(double spacing) {
  std::vector<CircuitPoint> points;
  double x = kStartX, y = kStartY, heading = 0;
  double carried = 0;  // distance since the last point
  auto advance = [&](double ds, double dHeading) {
    heading += dHeading;
    x += ds * std::sin(heading * kDegree);
    y -= ds * std::cos(heading * kDegree);
    carried += ds;
    if (carried >= spacing - 1e-9) {
      points.push_back({x, y, std::fmod(heading + 720, 360)});
      carried = 0;
    }
  };
  points.push_back({x, y, 0});
  constexpr double kStep = 0.05;  // integration step along the path, pixels
  for (const Piece& p : kPieces) {
    if (p.turn == 0) {
      for (double s = 0; s < p.length - 1e-9; s += kStep) advance(kStep, 0);
    } else {
      const double length = p.radius * std::fabs(p.turn) * kDegree;
      const int n = static_cast<int>(std::lround(length / kStep));
      for (int i = 0; i < n; ++i) advance(length / n, p.turn / n);
    }
  }
  if (!points.empty()) points.pop_back();  // the last point is the start again
  return points;
}

std::vector<CircuitPoint> demoCheckpoints() {
  const std::vector<CircuitPoint> line = demoCentreLine(1.0);
  std::vector<CircuitPoint> out;
  constexpr int kCount = 8;
  for (int i = 0; i < kCount; ++i) out.push_back(line[line.size() * i / kCount]);
  return out;
}

}  // namespace roadmind
