// Draws Roadmind's pictures at build time: the 72 car pictures (a top view
// of a small car turned N degrees clockwise from up, car0.gif ...
// car355.gif), the decorative race car of the main window and the racing
// scene of the help window, as GIF files with a transparent background.
//
//   draw_pictures OUTPUT_FOLDER
#include <gif_lib.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

enum Colour : uint8_t {
  kClear,
  kBlack,
  kBody,
  kDark,
  kGlass,
  kWhite,
  kYellow,
  kGrey,
  kGreen,
  kBlue,
  kOrange,
  kAsphalt,
  kColours = 16
};

const GifColorType kPalette[kColours] = {{255, 0, 255},   {20, 20, 20},    {220, 30, 30}, {120, 10, 10},
                                         {150, 200, 255}, {250, 250, 250}, {255, 220, 0}, {150, 150, 150},
                                         {40, 160, 40},   {30, 80, 220},   {255, 140, 0}, {70, 70, 75},
                                         {0, 0, 0},       {0, 0, 0},       {0, 0, 0},     {0, 0, 0}};

using Picture = std::vector<uint8_t>;  // palette indices, row by row

// The car in its own frame: x to the right, y forward (up), in units of
// the car's half length; returns the colour at that point.
Colour carAt(double x, double y, Colour body) {
  const double ax = std::fabs(x);
  // Wheels stick out a little on both sides, front and back.
  if (ax > 0.36 && ax < 0.5 && (std::fabs(y - 0.55) < 0.17 || std::fabs(y + 0.55) < 0.17)) return kBlack;
  if (ax > 0.38 || std::fabs(y) > 0.95) return kClear;
  // Rounded nose and tail.
  if (std::fabs(y) > 0.8 && (ax - 0.23) * (ax - 0.23) + (std::fabs(y) - 0.8) * (std::fabs(y) - 0.8) > 0.15 * 0.15 &&
      ax > 0.23)
    return kClear;
  if (y > 0.12 && y < 0.42 && ax < 0.3) return kGlass;     // windscreen
  if (y < -0.35 && y > -0.55 && ax < 0.27) return kGlass;  // rear window
  if (ax < 0.07) return kWhite;                            // racing stripe
  if (y > 0.85 && ax > 0.18) return kYellow;               // headlights
  return (y < 0.1 && y > -0.35 && ax > 0.22) ? kDark : body;
}

// Renders the car turned by `degrees` clockwise into a size x size picture.
Picture drawCar(int size, double degrees, Colour body) {
  Picture p(static_cast<size_t>(size) * size, kClear);
  const double theta = degrees * M_PI / 180.0;
  const double c = std::cos(theta), s = std::sin(theta);
  const double half = size / 2.0, scale = 0.48 * size;  // half length in pixels
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      // Screen offsets (y down) turned back into the car's frame.
      const double dx = (px + 0.5 - half) / scale, dy = -(py + 0.5 - half) / scale;
      const double x = c * dx - s * dy, y = s * dx + c * dy;
      p[static_cast<size_t>(py) * size + px] = carAt(x, y, body);
    }
  return p;
}

// The help window's scene: three cars racing on a track.
Picture drawScene(int width, int height) {
  Picture p(static_cast<size_t>(width) * height, kAsphalt);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t& px = p[static_cast<size_t>(y) * width + x];
      if (y < 10 || y >= height - 10) px = kGreen;
      else if ((y == 10 || y == height - 11) || (y == height / 2 && (x / 12) % 2 == 0)) px = kWhite;
    }
  const struct {
    int x, y;
    Colour body;
  } cars[] = {{20, height / 4 - 14, kBody}, {70, height / 2 + 2, kBlue}, {110, height / 4 - 14, kOrange}};
  for (const auto& car : cars) {
    const Picture c = drawCar(36, 90, car.body);
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 36; ++x) {
        const uint8_t v = c[static_cast<size_t>(y) * 36 + x];
        const int tx = car.x + x, ty = car.y + y;
        if (v != kClear && tx < width && ty < height) p[static_cast<size_t>(ty) * width + tx] = v;
      }
  }
  return p;
}

bool writeGif(const std::string& path, const Picture& p, int width, int height, bool transparent) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) return false;
  ColorMapObject* map = GifMakeMapObject(kColours, kPalette);
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  if (ok && transparent) {
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, kClear};
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < height; ++y)
    ok = EGifPutLine(gif, const_cast<GifPixelType*>(p.data() + static_cast<size_t>(y) * width), width) == GIF_OK;
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  GifFreeMapObject(map);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_pictures OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (int n = 0; n < 360; n += 5) {
    const std::string path = folder + "/car" + std::to_string(n) + ".gif";
    if (!writeGif(path, drawCar(41, n, kBody), 41, 41, true)) {
      std::fprintf(stderr, "draw_pictures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  if (!writeGif(folder + "/racecar.gif", drawCar(80, 90, kBody), 80, 80, true) ||
      !writeGif(folder + "/racing.gif", drawScene(161, 113), 161, 113, false)) {
    std::fprintf(stderr, "draw_pictures: cannot write the decorative pictures\n");
    return 1;
  }
  return 0;
}
