// The library's one project record, saved at the head of knowledge files.
#pragma once

#include <cstdint>

namespace oculon::library {

inline constexpr int kProjectRecordBytes = 5160;
inline constexpr int kProjectRegisterWords = 5152;
// The registers behind the record's four register words, in their order.
inline constexpr uint16_t kProjectRegisters[4] = {6, 7, 11, 13};  // min, max field, context, status

uint8_t* projectRecord();
// Stores registers 6, 7, 11 and 13 into the record's register words.
void captureProjectRegisters();

}  // namespace oculon::library
