// NX_InitProject, NX_ReadProject and NX_WriteProject.
#include "library/project_record.h"

#include <cstring>

#include "library/current_engine.h"
#include "library/registers.h"
#include "oculon.h"

namespace oculon::library {
namespace {
void setName(uint8_t* theProjectRecord, int offset, const char* name) {
  std::memset(theProjectRecord + offset, ' ', kNameBytes);
  std::memcpy(theProjectRecord + offset, name, std::strlen(name));
}
}  // namespace

uint8_t* projectRecord() { return currentState().projectRecord; }

void captureProjectRegisters() {
  uint8_t* theProjectRecord = projectRecord();
  for (int i = 0; i < 4; ++i)
    storeLe16(theProjectRecord + kProjectRegisterOffset + 2 * i, readRegister(kProjectRegisters[i]));
}

}  // namespace oculon::library

using namespace oculon::library;

extern "C" {

void NX_InitProject(void) {
  uint8_t* theProjectRecord = projectRecord();
  std::memset(theProjectRecord + kReservedOffset, 0, kProjectRecordBytes - kReservedOffset);
  captureProjectRegisters();
  std::memset(theProjectRecord, ' ', kReservedOffset);
  setName(theProjectRecord, 0, "NewProject");
  setName(theProjectRecord, kCategoryNamesOffset, "Unknown");
  setName(theProjectRecord, kCategoryNamesOffset + kNameBytes, "Category1");
}

void NX_ReadProject(uint8_t* buffer) { std::memcpy(buffer, projectRecord(), kProjectRecordBytes); }

void NX_WriteProject(const uint8_t* record) { std::memcpy(projectRecord(), record, kProjectRecordBytes); }

}  // extern "C"
