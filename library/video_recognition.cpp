// NX_RecoVideo: recognising the image inside the engine's region of
// interest.
#include <cstdint>

#include "imaging/subsample.h"
#include "library/current_engine.h"
#include "oculon.h"

using namespace oculon::library;

// The region comes from the region-of-interest and block registers, each read at call time; the
// block averages fill the vector from component 0.
extern "C" uint16_t NX_RecoVideo(const VXImage* image) {
  oculon::engine::Engine& e = currentEngine().core;
  const VXRegion region{0,
                        e.read(REG_ROI_LEFT),
                        e.read(REG_ROI_TOP),
                        e.read(REG_ROI_WIDTH),
                        e.read(REG_ROI_HEIGHT),
                        e.read(REG_BLOCK_WIDTH),
                        e.read(REG_BLOCK_HEIGHT)};
  // Zeroed, so components past the last block stay 0.
  uint16_t vector[OCULON_COMPONENTS] = {};
  oculon::imaging::averageBlocks(*image, region, 0, vector, 0);
  return e.recognise(vector, OCULON_COMPONENTS);
}
