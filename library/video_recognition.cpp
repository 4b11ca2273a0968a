// NX_RecoVideo: recognising the image inside the engine's region of
// interest.
#include <cstdint>

#include "imaging/subsample.h"
#include "library/registers.h"
#include "oculon.h"

using namespace oculon::library;

extern "C" uint16_t NX_RecoVideo(const VXImage* image) {
  const VXRegion region{0,
                        readRegister(REG_ROI_LEFT),
                        readRegister(REG_ROI_TOP),
                        readRegister(REG_ROI_WIDTH),
                        readRegister(REG_ROI_HEIGHT),
                        readRegister(REG_BLOCK_WIDTH),
                        readRegister(REG_BLOCK_HEIGHT)};
  uint16_t vector[OCULON_COMPONENTS] = {};
  oculon::imaging::averageBlocks(*image, region, 0, vector, 0);
  return currentEngine().recognise(vector, OCULON_COMPONENTS);
}
