// Little-endian words of the byte records the library reads and writes.
#pragma once

#include <cstdint>

namespace oculon::library {

// Low byte first: the bytes 0x34, 0x12 give 0x1234. The shift works on a promoted int, so the high
// byte keeps its bits until the cast.
inline uint16_t loadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void storeLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// The word is built in uint32_t so that shifting the top byte into bit 31 stays defined. The cast
// then makes it negative when that bit is set: FF FF FF FF gives -1.
inline int32_t loadLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline void storeLe32(uint8_t* p, int32_t v) {
  // Going through uint32_t makes the shifts of a negative value defined, so -1 stores four 0xFF
  // bytes.
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace oculon::library
