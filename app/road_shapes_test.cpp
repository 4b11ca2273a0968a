// The shipped roads: closed circuits inside their pictures, each passing
// the middle of its picture heading up, where Roadmind puts the car.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/road_shapes.h"

namespace roadmind {
namespace {

TEST(RoadShapesTest, SixRoadsBesideTheDemonstrationOne) {
  const std::vector<RoadShape>& roads = shippedRoads();
  ASSERT_GE(roads.size(), 7u);
  EXPECT_EQ(roads.front().name, "demo");
  std::set<std::string> names;
  for (const RoadShape& r : roads) names.insert(r.name);
  EXPECT_EQ(names.size(), roads.size());
  for (const char* name : {"circle", "s_bends", "hairpins", "chicane", "narrow", "figure_eight"})
    EXPECT_NE(shippedRoad(name), nullptr) << name;
}

TEST(RoadShapesTest, EveryRoadClosesInsideItsPictureAndStartsWhereTheCarIsPut) {
  for (const RoadShape& r : shippedRoads()) {
    SCOPED_TRACE(r.name);
    // Points a tenth of a pixel apart: the last lies just before the
    // first, in the same direction.
    const std::vector<CircuitPoint> fine = centreLine(r, 0.1);
    EXPECT_LT(std::hypot(fine.back().x - fine.front().x, fine.back().y - fine.front().y), 0.3);
    const double turnLeft = std::fmod(fine.back().heading - fine.front().heading + 540.0, 360.0) - 180.0;
    EXPECT_LT(std::fabs(turnLeft), 0.5);
    const std::vector<CircuitPoint> line = centreLine(r, 1.0);
    for (const CircuitPoint& p : line) {
      ASSERT_GE(p.x - r.halfWidth, 0);
      ASSERT_GE(p.y - r.halfWidth, 0);
      ASSERT_LE(p.x + r.halfWidth, r.width);
      ASSERT_LE(p.y + r.halfWidth, r.height);
    }
    const CircuitPoint start = startPosition(r);
    const auto nearest = std::min_element(line.begin(), line.end(), [&](const CircuitPoint& a, const CircuitPoint& b) {
      return std::hypot(a.x - start.x, a.y - start.y) < std::hypot(b.x - start.x, b.y - start.y);
    });
    EXPECT_LT(std::hypot(nearest->x - start.x, nearest->y - start.y), 1.0) << "the start is on the centre line";
    EXPECT_LT(std::fabs(std::fmod(nearest->heading + 180.0, 360.0) - 180.0), 1.0) << "heading up";
    EXPECT_EQ(checkpoints(r).size(), 8u);
  }
}

}  // namespace
}  // namespace roadmind
