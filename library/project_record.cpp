// NX_InitProject, NX_ReadProject and NX_WriteProject.
#include "library/project_record.h"

#include <cstring>

#include "library/little_endian.h"
#include "oculon.h"

namespace oculon::library {
namespace {
// Fills the field with spaces, then copies the name without its terminator, since the fixed fields
// hold none.
void setName(uint8_t* record, int offset, const char* name) {
  std::memset(record + offset, ' ', kNameBytes);
  std::memcpy(record + offset, name, std::strlen(name));
}
}  // namespace

void captureProjectRegisters(OculonEngine& engine) {
  // Each register goes little-endian at 5152 + 2i, in the order of kProjectRegisters.
  for (int i = 0; i < 4; ++i)
    storeLe16(engine.projectRecord + kProjectRegisterOffset + 2 * i, engine.core.read(kProjectRegisters[i]));
}

}  // namespace oculon::library

using namespace oculon::library;

extern "C" {

void NX_InitProject(void) {
  OculonEngine& engine = currentEngine();
  uint8_t* record = engine.projectRecord;
  // The tail is cleared first, then the registers are captured into it. After that the whole name
  // area is blanked before the three names are set.
  std::memset(record + kReservedOffset, 0, kProjectRecordBytes - kReservedOffset);
  captureProjectRegisters(engine);
  std::memset(record, ' ', kReservedOffset);
  setName(record, 0, "NewProject");
  setName(record, kCategoryNamesOffset, "Unknown");
  setName(record, kCategoryNamesOffset + kNameBytes, "Category1");
}

// Both copies move exactly kProjectRecordBytes (5160), so buffers must hold that many.
void NX_ReadProject(uint8_t* buffer) { std::memcpy(buffer, currentEngine().projectRecord, kProjectRecordBytes); }

void NX_WriteProject(const uint8_t* record) { std::memcpy(currentEngine().projectRecord, record, kProjectRecordBytes); }

}  // extern "C"
