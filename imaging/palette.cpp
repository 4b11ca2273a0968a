// VX_InitPalette and VX_SetPalette.
#include "imaging/palette.h"

#include "oculon.h"

namespace oculon::imaging {
namespace {
PaletteEntry palettes[kPalettes][256];  // black when the library is loaded
}  // namespace

const PaletteEntry& paletteEntry(int n, uint8_t index) { return palettes[n][index]; }

}  // namespace oculon::imaging

using namespace oculon::imaging;

extern "C" {

void VX_InitPalette(uint16_t n) {
  if (n >= kPalettes) return;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint16_t>(i);
    palettes[n][i] = PaletteEntry{v, v, v};
  }
}

void VX_SetPalette(uint16_t n, const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
  if (n >= kPalettes) return;
  for (int i = 0; i < 256; ++i) palettes[n][i] = PaletteEntry{red[i], green[i], blue[i]};
}

}  // extern "C"
