// oculon.Image: a VXImage whose pixels are either the library's block or
// the memory of a numpy array it keeps alive.  An Image's pixel block never
// moves while the Image lives (readers and map builders make new Images),
// so numpy views of it stay valid as long as they keep it alive.
#pragma once

#include <pybind11/pybind11.h>

#include "oculon.h"

namespace oculon::python {

class Image {
 public:
  Image() = default;
  ~Image() {
    // A borrowed block belongs to the array; the library frees only its own.
    if (owner_) record_.pixels = nullptr;
    VX_ReleaseImage(&record_);
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  VXImage& record() { return record_; }
  const VXImage& record() const { return record_; }
  // Borrows `pixels`, which `owner` keeps alive.
  void borrow(pybind11::object owner, uint8_t* pixels, bool readOnly) {
    owner_ = std::move(owner);
    record_.pixels = pixels;
    readOnly_ = readOnly;
  }
  bool borrowed() const { return static_cast<bool>(owner_); }
  // The borrowed array cannot be written through, so neither can views.
  bool readOnly() const { return readOnly_; }

 private:
  VXImage record_{};
  pybind11::object owner_;
  bool readOnly_ = false;
};

}  // namespace oculon::python
