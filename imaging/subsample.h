// Block averages of image regions: the feature vectors of the engine.
#pragma once

#include <cstdint>

#include "oculon.h"

namespace oculon::imaging {

struct UprightRegion {
  uint16_t left, top, width, height, blockWidth, blockHeight;
};

// The upright walk for one channel, continuing at component k; returns the
// next component index.  Used by the grey and colour variants, region
// scanning and video recognition.
int averageBlocks(const VXImage& image, const UprightRegion& region, int channel, uint16_t* vector,
                  int k);

}  // namespace oculon::imaging
