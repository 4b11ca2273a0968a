// VX_InitPalette and VX_SetPalette.
#include "imaging/palette.h"

#include <mutex>

#include "oculon.h"

namespace oculon::imaging {
namespace {
// One lock for the three palettes. palette() copies a whole entry under it, and both setters
// assign a whole entry under it, so a reader gets either the old palette or the new one, never a
// mix.
std::mutex paletteLock;
Palette palettes[kPalettes];  // black when the library is loaded
}  // namespace

Palette palette(int n) {
  const std::lock_guard<std::mutex> hold(paletteLock);
  return palettes[n];
}

}  // namespace oculon::imaging

using namespace oculon::imaging;

extern "C" {

void VX_InitPalette(uint16_t n) {
  if (n >= kPalettes) return;
  // The ramp is built outside the lock, so the lock is held only for the single assignment below.
  Palette grey;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint16_t>(i);
    grey[i] = PaletteEntry{v, v, v};
  }
  const std::lock_guard<std::mutex> hold(paletteLock);
  palettes[n] = grey;
}

void VX_SetPalette(uint16_t n, const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
  if (n >= kPalettes) return;
  Palette set;
  // Each of red, green and blue must hold at least 256 bytes. Every byte is widened into the
  // 16-bit fields of PaletteEntry.
  for (int i = 0; i < 256; ++i) set[i] = PaletteEntry{red[i], green[i], blue[i]};
  const std::lock_guard<std::mutex> hold(paletteLock);
  palettes[n] = set;
}

}  // extern "C"
