// VX_BuildTransform and VX_BuildCodeTransform: pictures of the last scan.
#include <algorithm>

#include "imaging/pixel_block.h"
#include "library/current_engine.h"
#include "library/neuron_access.h"
#include "library/scan_buffer.h"
#include "oculon.h"

namespace oculon::library {
namespace {

using imaging::freePixels;
using imaging::paddedStride;
using imaging::replacePixels;

// A one-byte image of the map's size with a new zero block; false when no
// block could be made (the map then holds no pixels).
bool prepareMap(VXImage& map) {
  // The old block is freed first, so one map can be built again and again without leaking.
  freePixels(map.pixels);
  map.pixels = nullptr;
  map.bytesPerPixel = 1;
  map.bitsPerSample = 8;
  // A width of 3 pads to a stride of 4.
  const uint32_t stride = paddedStride(1, map.width);
  map.stride = static_cast<uint16_t>(stride);
  // A stride of 0 for a nonzero width means the row size could not be computed.
  if (stride == 0 && map.width != 0) return false;
  return replacePixels(map, static_cast<uint16_t>(stride));
}

uint8_t distanceLevel(uint16_t d, uint16_t scale) {
  // Scaled: 500 of 1000 gives 500 × 245 / 1000 = 122, and any d at or past the scale gives 255.
  // Unscaled: 200 gives 12, 1000 gives 1000 / 64 + 16 = 31, and 15359 already reaches 239 + 16 =
  // 255.
  if (scale != 0) return d < scale ? static_cast<uint8_t>(d * 245u / scale) : 255;
  if (d <= 255) return static_cast<uint8_t>(d / 16);
  return static_cast<uint8_t>(std::min(d / 64 + 16, 255));  // 15360 and above: white
}

uint8_t mapLevel(uint16_t type, const uint16_t* r, uint16_t scale) {
  switch (type) {
    case MAP_STATUS: return static_cast<uint8_t>(r[kStatusWord]);
    case MAP_DISTANCE: return distanceLevel(r[kDistanceWords], scale);
    case MAP_CATEGORY:
      // The category is masked and cut to a byte, so 300 gives 44 and 0x8005 gives 5; positions
      // that matched nothing show 0.
      return r[kCategoryWords] == OCULON_NONE ? 0 : static_cast<uint8_t>(r[kCategoryWords] & CATEGORY_MASK);
    // Cut to a byte, so identifier 259 becomes 3.
    case MAP_IDENTIFIER: return r[kCategoryWords] == OCULON_NONE ? 0 : static_cast<uint8_t>(r[kIdentifierWords]);
    default: return 0;
  }
}

}  // namespace
}  // namespace oculon::library

using namespace oculon::library;

extern "C" {

// Pixels take records in row order, one each. When the records run out, the remaining pixels keep
// the zero of the new block.
void VX_BuildTransform(uint16_t type, VXImage* map) {
  if (!prepareMap(*map)) return;
  const ScanBuffer& scan = currentEngine().scanBuffer;
  int i = 0;
  for (int y = 0; y < map->height; ++y)
    for (int x = 0; x < map->width; ++x, ++i) {
      if (i >= scan.count) return;
      map->pixels[static_cast<size_t>(y) * map->stride + x] = mapLevel(type, scan.record(i), map->aux1);
    }
}

int32_t VX_BuildCodeTransform(VXImage* map, uint16_t blockWidth, uint16_t blockHeight) {
  if (!prepareMap(*map) || blockWidth == 0 || blockHeight == 0) return 0;
  OculonEngine& engine = currentEngine();
  const ScanBuffer& scan = engine.scanBuffer;
  // Never more components than a neuron holds; 8 by 8 blocks paint 64.
  const int painted = std::min<int>(blockWidth * blockHeight, OCULON_COMPONENTS);
  int used = 0;
  NeuronRecord neuron;
  for (int y = 0; y < map->height; y += blockHeight)
    for (int x = 0; x < map->width; x += blockWidth) {
      if (used >= scan.count) return used;
      const uint16_t* r = scan.record(used++);
      if (r[kCategoryWords] == OCULON_NONE) continue;
      // Identifiers count from 1, so identifier 1 reads neuron 0.
      readNeuron(engine.core, static_cast<uint16_t>(r[kIdentifierWords] - 1), neuron);
      for (int k = 0; k < painted; ++k) {
        // Component k goes to column k % blockWidth and row k / blockWidth of its block; pixels
        // past the map's edge are skipped.
        const int px = x + k % blockWidth, py = y + k / blockWidth;
        if (px < map->width && py < map->height)
          map->pixels[static_cast<size_t>(py) * map->stride + px] = static_cast<uint8_t>(neuron.components[k]);
      }
    }
  // used counts every record taken, matched or not.
  return used;
}

}  // extern "C"
