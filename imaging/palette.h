// The library-wide palette table used when one-byte images are shown.
#pragma once

#include <cstdint>

namespace oculon::imaging {

struct PaletteEntry {
  uint16_t red, green, blue;
};

inline constexpr int kPalettes = 3;

// Entry `index` of palette n (n < 3).
const PaletteEntry& paletteEntry(int n, uint8_t index);

}  // namespace oculon::imaging
