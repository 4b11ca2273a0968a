// An engine's arrays live in one block of storage its owner gives it, each
// array on a 64-byte boundary.  One walk over the arrays serves twice: with
// no block it only adds up the bytes (the block's size, at compile time),
// with a block it also points each array into it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oculon::engine {

class StorageLayout {
 public:
  static constexpr size_t kAlignment = 64;
  static constexpr size_t aligned(size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

  // Sizing only.
  constexpr StorageLayout() = default;
  // Laying out into `block`, 64-byte aligned and as long as the sizing
  // walk found.
  explicit StorageLayout(uint8_t* block) : block_(block) {}

  // The next `count` elements.
  template <typename T>
  constexpr void take(T*& array, size_t count) {
    if (block_ != nullptr) array = reinterpret_cast<T*>(block_ + used_);
    used_ += aligned(count * sizeof(T));
  }
  constexpr size_t used() const { return used_; }

 private:
  uint8_t* block_ = nullptr;
  size_t used_ = 0;
};

}  // namespace oculon::engine
