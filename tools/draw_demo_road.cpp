// Draws the demonstration road at build time: the circuit of grey road on
// green grass, 800 x 600, written with the library's own JPEG writer at
// quality 100.
//
//   draw_demo_road OUTPUT.jpg
#include <cmath>
#include <cstdio>

#include "app/demo_circuit.h"
#include "oculon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_demo_road OUTPUT.jpg\n");
    return 2;
  }
  VXImage road{};
  road.width = roadmind::kDemoWidth;
  road.height = roadmind::kDemoHeight;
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
  // A disc of the road's half width at every pixel of the centre line.
  const int r = static_cast<int>(roadmind::kDemoRoadHalfWidth);
  for (const roadmind::CircuitPoint& c : roadmind::demoCentreLine(1.0)) {
    const int cx = static_cast<int>(std::lround(c.x)), cy = static_cast<int>(std::lround(c.y));
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && x >= 0 && y >= 0 &&
            x < road.width && y < road.height) {
          uint8_t* p = pixel(x, y);
          p[0] = p[1] = p[2] = 192;
        }
  }
  VXToJPEGFile(&road, argv[1], 100);
  VX_ReleaseImage(&road);
  std::FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr) return 1;
  std::fclose(f);
  return 0;
}
