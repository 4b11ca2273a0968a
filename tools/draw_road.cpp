// Draws a shipped road at build time: grey road on green grass, a disc of
// the road's half width at every pixel of its centre line, written with
// the library's own JPEG writer at quality 100.
//
//   draw_road NAME OUTPUT.jpg
#include <cmath>
#include <cstdio>

#include "app/road_shapes.h"
#include "oculon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: draw_road NAME OUTPUT.jpg\n");
    return 2;
  }
  const roadmind::RoadShape* shape = roadmind::shippedRoad(argv[1]);
  if (shape == nullptr) {
    std::fprintf(stderr, "draw_road: no road called %s\n", argv[1]);
    return 2;
  }
  VXImage road{};
  road.width = static_cast<uint16_t>(shape->width);
  road.height = static_cast<uint16_t>(shape->height);
  road.bytesPerPixel = 3;
  if (VX_CreateImage(&road) != 0) return 1;
  auto pixel = [&](int x, int y) { return road.pixels + y * road.stride + 3 * x; };
  for (int y = 0; y < road.height; ++y)
    for (int x = 0; x < road.width; ++x) {
      uint8_t* p = pixel(x, y);  // blue, green, red
      p[0] = 0;
      p[1] = 255;
      p[2] = 0;
    }
  const int r = static_cast<int>(shape->halfWidth);
  for (const roadmind::CircuitPoint& c : roadmind::centreLine(*shape, 1.0)) {
    const int cx = static_cast<int>(std::lround(c.x)), cy = static_cast<int>(std::lround(c.y));
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && x >= 0 && y >= 0 && x < road.width &&
            y < road.height) {
          uint8_t* p = pixel(x, y);
          p[0] = p[1] = p[2] = 192;
        }
  }
  VXToJPEGFile(&road, argv[2], 100);
  VX_ReleaseImage(&road);
  if (NX_LastFileError()[0] != '\0') {
    std::fprintf(stderr, "draw_road: %s\n", NX_LastFileError());
    return 1;
  }
  return 0;
}
