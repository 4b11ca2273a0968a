// The network a command works on: an engine of its own of 1 to 31 chips,
// made with NX_CreateEngine and current on the calling thread, so that a
// file or a data set larger than one chip fits.
#pragma once

#include <cstdint>

#include "oculon.h"

namespace oculon::cli {

class ChipEngine {
 public:
  // Makes an engine of `chips` chips (1 to 31) and selects it; it is not
  // initialised (NX_Init comes next).  NoMemory when it cannot be made.
  explicit ChipEngine(uint16_t chips);
  // Frees the engine; if it was current, the process engine is again.
  ~ChipEngine();
  ChipEngine(ChipEngine&& other) noexcept;
  // Frees the engine held so far, takes `other`'s and selects it.
  ChipEngine& operator=(ChipEngine&& other) noexcept;
  ChipEngine(const ChipEngine&) = delete;
  ChipEngine& operator=(const ChipEngine&) = delete;

  uint16_t chips() const { return chips_; }
  // Neurons of the chain: 2048 a chip.
  uint32_t capacity() const { return static_cast<uint32_t>(chips_) * OCULON_NEURONS; }

 private:
  OculonEngine* engine_;
  uint16_t chips_;
};

}  // namespace oculon::cli
