// The records of the last region scan, kept for listing and maps.
#pragma once

#include <cstdint>

namespace oculon::imaging {

inline constexpr int kVectorRecordWords = 284;

struct ScanBuffer {
  uint16_t* records = nullptr;  // kVectorRecordWords words each
  uint16_t count = 0;

  const uint16_t* record(int i) const { return records + static_cast<size_t>(i) * kVectorRecordWords; }
  void release();
};

ScanBuffer& scanBuffer();

}  // namespace oculon::imaging
