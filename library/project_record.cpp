// NX_InitProject, NX_ReadProject and NX_WriteProject.
#include "library/project_record.h"

#include <cstring>

#include "library/registers.h"
#include "oculon.h"

namespace oculon::library {
namespace {
uint8_t theProjectRecord[kProjectRecordBytes];  // zero when the library is loaded

void setName(int offset, const char* name) {
  std::memset(theProjectRecord + offset, ' ', kNameBytes);
  std::memcpy(theProjectRecord + offset, name, std::strlen(name));
}
}  // namespace

uint8_t* projectRecord() { return theProjectRecord; }

void captureProjectRegisters() {
  for (int i = 0; i < 4; ++i)
    storeLe16(theProjectRecord + kProjectRegisterOffset + 2 * i, readRegister(kProjectRegisters[i]));
}

}  // namespace oculon::library

using namespace oculon::library;

extern "C" {

void NX_InitProject(void) {
  std::memset(theProjectRecord + kReservedOffset, 0, kProjectRecordBytes - kReservedOffset);
  captureProjectRegisters();
  std::memset(theProjectRecord, ' ', kReservedOffset);
  setName(0, "NewProject");
  setName(kCategoryNamesOffset, "Unknown");
  setName(kCategoryNamesOffset + kNameBytes, "Category1");
}

void NX_ReadProject(uint8_t* buffer) { std::memcpy(buffer, theProjectRecord, kProjectRecordBytes); }

void NX_WriteProject(const uint8_t* record) {
  std::memcpy(theProjectRecord, record, kProjectRecordBytes);
}

}  // extern "C"
