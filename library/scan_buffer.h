// The records of the last region scan, kept for listing and maps.
#pragma once

#include <cstdint>

#include "library/record_layout.h"

namespace oculon::library {

struct ScanBuffer {
  uint16_t* records = nullptr;  // kVectorRecordWords words each
  uint16_t count = 0;

  const uint16_t* record(int i) const { return vectorRecord(records, i); }
  void release();
};

ScanBuffer& scanBuffer();

}  // namespace oculon::library
