/*
 * Owns one engine from NX_CreateEngine and keeps it current: the constructor makes and selects it,
 * a move hands it over and leaves the source holding none, and the destructor destroys whatever it
 * still holds.
 */
#include "tools/oculon/chip_engine.h"

#include <string>

#include "tools/oculon/cli_errors.h"

namespace oculon::cli {

ChipEngine::ChipEngine(uint16_t chips) : engine_(NX_CreateEngine(chips)), chips_(chips) {
  // The size in the message reckons about 3 MB a chip, so 10 chips read as about 30 MB.
  if (engine_ == nullptr)
    throw NoMemory("no memory for a network of " + std::to_string(chips) + (chips == 1 ? " chip" : " chips") +
                   " (about " + std::to_string(3 * chips) + " MB)");
  NX_SelectEngine(engine_);
}

ChipEngine::~ChipEngine() { NX_DestroyEngine(engine_); }

ChipEngine::ChipEngine(ChipEngine&& other) noexcept : engine_(other.engine_), chips_(other.chips_) {
  other.engine_ = nullptr;
}

ChipEngine& ChipEngine::operator=(ChipEngine&& other) noexcept {
  if (this != &other) {
    NX_DestroyEngine(engine_);
    engine_ = other.engine_;
    chips_ = other.chips_;
    other.engine_ = nullptr;
    NX_SelectEngine(engine_);
  }
  return *this;
}

}  // namespace oculon::cli
