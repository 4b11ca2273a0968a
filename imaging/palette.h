// The library-wide palette table used when one-byte images are shown.  It
// is safe from several threads: a conversion takes a copy of its palette
// whole, and a palette set meanwhile is set whole.
#pragma once

#include <array>
#include <cstdint>

namespace oculon::imaging {

struct PaletteEntry {
  uint16_t red, green, blue;
};

inline constexpr int kPalettes = 3;
using Palette = std::array<PaletteEntry, 256>;

// A copy of palette n (n < 3).
Palette palette(int n);

}  // namespace oculon::imaging
