// The records of the last region scan, kept for listing and maps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "library/record_layout.h"

namespace oculon::library {

struct ScanBuffer {
  uint16_t* records = nullptr;  // kVectorRecordWords words each
  size_t capacity = 0;          // words
  uint16_t count = 0;

  const uint16_t* record(int i) const { return vectorRecord(records, i); }
  void release();
};

}  // namespace oculon::library
