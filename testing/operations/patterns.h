// Values the generated operations are made of: a small generator that
// expands two input bytes into many values, and four prototype vectors that
// vectors, batches and knowledge files are drawn near, so that neurons fire
// for each other.
#pragma once

#include <cstdint>

namespace oculon::differential {

class Scrambler {
 public:
  explicit Scrambler(uint16_t seed) : state_(0x9E3779B9u ^ (uint32_t{seed} * 0x85EBCA6Bu)) {
    if (state_ == 0) state_ = 1;
  }
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

 private:
  uint32_t state_;
};

// Component k of prototype p (0 to 3): zeros, a rising and a falling ramp,
// and a scrambled pattern.
inline uint16_t prototype(unsigned p, unsigned k) {
  switch (p) {
    case 0: return 0;
    case 1: return static_cast<uint16_t>(k);
    case 2: return static_cast<uint16_t>(255 - k);
    default: return static_cast<uint16_t>((k * 73 + 11) & 0xFF);
  }
}

}  // namespace oculon::differential
