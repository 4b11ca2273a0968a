// The first difference between the reference's answers and the library's
// in one step of a differential run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sequence_runner.h"

namespace oculon::differential {

// Collects the first difference of a step.
class Comparison {
 public:
  explicit Comparison(size_t operation) : operation_(operation) {}

  bool failed() const { return mismatch_.has_value(); }
  std::optional<Mismatch> take() { return std::move(mismatch_); }

  void value(const std::string& what, uint32_t reference, uint32_t library) {
    if (failed() || reference == library) return;
    mismatch_ = Mismatch{operation_, what, hex(reference), hex(library)};
  }

  template <typename T>
  void values(const std::string& what, const std::vector<T>& reference, const std::vector<T>& library) {
    if (failed()) return;
    if (reference.size() != library.size()) {
      mismatch_ =
          Mismatch{operation_, what + " length", std::to_string(reference.size()), std::to_string(library.size())};
      return;
    }
    for (size_t i = 0; i < reference.size(); ++i) {
      if (reference[i] == library[i]) continue;
      mismatch_ = Mismatch{operation_, what + " [" + std::to_string(i) + "]", hex(reference[i]), hex(library[i])};
      return;
    }
  }

  // Something the reference cannot compute, such as a text, checked by
  // what it must be.
  void fact(const std::string& what, bool holds, const std::string& expected, const std::string& found) {
    if (failed() || holds) return;
    mismatch_ = Mismatch{operation_, what, expected, found};
  }

  // Two knowledge files, named by where their first difference lies.
  void file(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& library);

 private:
  size_t operation_;
  std::optional<Mismatch> mismatch_;
};

}  // namespace oculon::differential
