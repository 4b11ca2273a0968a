#include "app/road_shapes.h"

#include <cmath>

namespace roadmind {

namespace {

constexpr double kDegree = M_PI / 180;

RoadPiece straight(double length) { return {length, 0, 0}; }
RoadPiece arc(double radius, double turn) { return {0, radius, turn}; }

// Counter-clockwise: up through the centre, round the top left, down the
// left side, along the bottom, up the right side, and down a notch back to
// the start with a right-hand hairpin; radii of 60 to 100 pixels.
RoadShape demonstration() {
  RoadShape r;
  r.name = "demo";
  r.title = "demonstration";
  r.startX = 400;
  r.startY = 330;
  r.pieces = {straight(150), arc(60, -90),  straight(160), arc(80, -90),  straight(200), arc(90, -90), straight(420),
              arc(90, -90),  straight(200), arc(80, -90),  arc(100, -90), straight(110), arc(60, 180)};
  return r;
}

// One turn of constant radius, to the left.
RoadShape circle() {
  RoadShape r;
  r.name = "circle";
  r.title = "circle";
  r.startX = 400;
  r.startY = 300;
  r.pieces = {arc(170, -360)};
  return r;
}

// A loop whose long sides each hold an S: left then right going up, right
// then left coming back to the start.
RoadShape sBends() {
  const double forward = 2 * 60 * std::sin(60 * kDegree);  // one S, 60 pixels aside
  const double top = 150, bottom = 450;
  RoadShape r;
  r.name = "s_bends";
  r.title = "S-bends";
  r.startX = 400;
  r.startY = 300;
  const double up = (bottom - 300 - forward) / 2;
  r.pieces = {straight(40),  arc(60, -60),           arc(60, 60),   straight(300 - 40 - forward - top),
              arc(90, -180), straight(bottom - top), arc(90, -180), straight(up),
              arc(60, 60),   arc(60, -60),           straight(up)};
  return r;
}

// Three 180-degree bends of radius 45 in a row, then the long way back.
RoadShape hairpins() {
  RoadShape r;
  r.name = "hairpins";
  r.title = "hairpins";
  r.startX = 400;
  r.startY = 300;
  r.pieces = {straight(180), arc(45, -180), straight(260), arc(45, 180), straight(260), arc(45, -180),
              straight(360), arc(60, -90),  straight(150), arc(60, -90), straight(180)};
  return r;
}

// An oval with a quick right-left-right on each long side.
RoadShape chicane() {
  const double forward = 4 * 40 * std::sin(45 * kDegree);
  auto kink = [](double turn) { return std::vector<RoadPiece>{arc(40, turn), arc(40, -2 * turn), arc(40, turn)}; };
  RoadShape r;
  r.name = "chicane";
  r.title = "chicane";
  r.startX = 400;
  r.startY = 300;
  const double before = (120 - forward) / 2, aside = (240 - forward) / 2;
  r.pieces = {straight(before)};
  for (const RoadPiece& p : kink(45)) r.pieces.push_back(p);
  r.pieces.insert(r.pieces.end(), {straight(before), arc(110, -180), straight(aside)});
  for (const RoadPiece& p : kink(-45)) r.pieces.push_back(p);
  r.pieces.insert(r.pieces.end(), {straight(aside), arc(110, -180), straight(120)});
  return r;
}

// Clockwise, half as wide as the others, with an S back to the start.
RoadShape narrow() {
  const double radius = 60 / (2 * (1 - std::cos(45 * kDegree)));  // the S moves 60 pixels aside
  RoadShape r;
  r.name = "narrow";
  r.title = "narrow road";
  r.halfWidth = 16;
  r.startX = 400;
  r.startY = 300;
  r.pieces = {straight(80),
              arc(80, 90),
              straight(140),
              arc(60, 90),
              straight(240),
              arc(70, 90),
              straight(90),
              arc(60, 90),
              arc(radius, -45),
              arc(radius, 45),
              straight(150 - 2 * radius * std::sin(45 * kDegree))};
  return r;
}

// Two loops, the first turning right and the second left, crossing at
// right angles in the middle of the picture.
RoadShape figureEight() {
  RoadShape r;
  r.name = "figure_eight";
  r.title = "figure eight";
  r.startX = 400;
  r.startY = 300;
  r.pieces = {straight(180), arc(70, 90),   straight(150), arc(70, 90),   straight(110), arc(70, 90),  straight(400),
              arc(70, -90),  straight(110), arc(70, -90),  straight(110), arc(70, -90),  straight(180)};
  return r;
}

}  // namespace

const std::vector<RoadShape>& shippedRoads() {
  static const std::vector<RoadShape> roads = {demonstration(), circle(), sBends(),     hairpins(),
                                               chicane(),       narrow(), figureEight()};
  return roads;
}

const RoadShape& demoRoad() { return shippedRoads().front(); }

const RoadShape* shippedRoad(const std::string& name) {
  for (const RoadShape& r : shippedRoads())
    if (r.name == name) return &r;
  return nullptr;
}

std::vector<CircuitPoint> centreLine(const RoadShape& road, double spacing) {
  std::vector<CircuitPoint> points;
  double x = road.startX, y = road.startY, heading = 0;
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
  for (const RoadPiece& p : road.pieces) {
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

std::vector<CircuitPoint> checkpoints(const RoadShape& road) {
  const std::vector<CircuitPoint> line = centreLine(road, 1.0);
  std::vector<CircuitPoint> out;
  constexpr int kCount = 8;
  for (int i = 0; i < kCount; ++i) out.push_back(line[line.size() * i / kCount]);
  return out;
}

CircuitPoint startPosition(const RoadShape& road) { return {road.width / 2.0, road.height / 2.0, 0}; }

}  // namespace roadmind
