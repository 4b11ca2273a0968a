// Register access, single-vector recognition, neuron transfer and the
// project record.
#include <cstring>

#include "reference_library.h"

namespace oculon::reference {

// The engine-present flag must be set first, because initialise changes nothing and returns 0
// while the engine is absent. The neuron count it returns becomes the capacity that NX_SaveBRN and
// NX_LoadBRN walk.
uint16_t ReferenceLibrary::NX_Init() {
  chip_.enable();
  const uint16_t capacity = chip_.initialise();
  chip_.setCapacity(capacity);
  return capacity;
}

// Register 64 is answered here with 18 and never reaches the chip, which would read it as 0xFFFF.
uint16_t ReferenceLibrary::NX_Read(uint16_t reg) {
  if (reg == REG_IDENTITY) return 18;
  return chip_.read(reg);
}

int32_t ReferenceLibrary::NX_Write(uint16_t reg, uint16_t value) { return chip_.write(reg, value); }

uint16_t ReferenceLibrary::NX_RecoVector(const uint16_t* components, uint16_t count) {
  return chip_.recogniseVector(components, count);
}

// Reads the neuron at the save-restore pointer in record layout order, so the caller must have set
// save-restore mode. The 256 component reads step the index round to 0. The category read comes
// last because it moves the pointer on to the next neuron.
void ReferenceLibrary::readPointerNeuron(uint16_t* record) {
  record[layout::kNeuronContextWord] = chip_.read(REG_NEURON_CONTEXT);
  for (int k = 0; k < kComponentCount; ++k) record[layout::kNeuronFirstComponentWord + k] = chip_.read(REG_COMPONENT);
  record[layout::kNeuronFieldWord] = chip_.read(REG_INFLUENCE_FIELD);
  record[layout::kNeuronIdentifierWord] = chip_.read(REG_NEURON_ID);
  record[layout::kNeuronCategoryWord] = chip_.read(REG_CATEGORY);
}

// The registers offer no seek, so the pointer is reset and walked forward one neuron per category
// read until it reaches index. The caller's status is restored afterwards. Past the last neuron
// the pointer stays at the neuron count and each field reads 0xFFFF.
int32_t ReferenceLibrary::NX_ReadNeuron(uint16_t index, uint16_t* record) {
  const uint16_t s = chip_.read(REG_STATUS);
  chip_.write(REG_STATUS, STATUS_SAVE_RESTORE);
  chip_.write(REG_RESET_POINTER, 0);
  for (uint32_t i = 0; i < index; ++i) chip_.read(REG_CATEGORY);
  readPointerNeuron(record);
  chip_.write(REG_STATUS, s);
  return chip_.neuronCount();
}

int32_t ReferenceLibrary::NX_WriteNeuron(uint16_t index, const uint16_t* record) {
  // Such a call changes nothing at all.  The register sequence alone would
  // still leave the pointer at the end of the chain and the component index
  // at 0, and before NX_Init its reads of register 4 would take best
  // matches.
  if (index >= chip_.neuronCount() || !chip_.present()) return chip_.neuronCount();
  // The same walk as NX_ReadNeuron, then the fields are written in record order with the category
  // last.
  const uint16_t s = chip_.read(REG_STATUS);
  chip_.write(REG_STATUS, STATUS_SAVE_RESTORE);
  chip_.write(REG_RESET_POINTER, 0);
  for (uint32_t i = 0; i < index; ++i) chip_.read(REG_CATEGORY);
  chip_.write(REG_NEURON_CONTEXT, record[layout::kNeuronContextWord]);
  for (int k = 0; k < kComponentCount; ++k) chip_.write(REG_COMPONENT, record[layout::kNeuronFirstComponentWord + k]);
  chip_.write(REG_INFLUENCE_FIELD, record[layout::kNeuronFieldWord]);
  chip_.write(REG_NEURON_ID, record[layout::kNeuronIdentifierWord]);
  chip_.write(REG_CATEGORY, record[layout::kNeuronCategoryWord]);
  chip_.write(REG_STATUS, s);
  return chip_.neuronCount();
}

// Project words are stored low byte first.
void ReferenceLibrary::setProjectWord(size_t offset, uint16_t value) {
  project_[offset] = static_cast<uint8_t>(value & 0xFF);
  project_[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t ReferenceLibrary::projectWord(size_t offset) const {
  return static_cast<uint16_t>(project_[offset] | (project_[offset + 1] << 8));
}

// Zeroes the record from the reserved offset to its end and records the current field, context and
// status registers. Names are padded with spaces to kNameBytes, and longer ones are cut. Category
// 0 is "Unknown", category 1 is "Category1", and categories 2 to 255 are all spaces.
void ReferenceLibrary::NX_InitProject() {
  for (size_t i = layout::kProjectReservedOffset; i < layout::kProjectRecordBytes; ++i) project_[i] = 0;
  setProjectWord(layout::kProjectMinFieldOffset, chip_.read(REG_MIN_INFLUENCE_FIELD));
  setProjectWord(layout::kProjectMaxFieldOffset, chip_.read(REG_MAX_INFLUENCE_FIELD));
  setProjectWord(layout::kProjectGlobalContextOffset, chip_.read(REG_GLOBAL_CONTEXT));
  setProjectWord(layout::kProjectStatusOffset, chip_.read(REG_STATUS));

  const auto setName = [this](size_t offset, const char* name) {
    const size_t length = std::strlen(name);
    for (size_t i = 0; i < layout::kNameBytes; ++i)
      project_[offset + i] = i < length ? static_cast<uint8_t>(name[i]) : ' ';
  };
  setName(layout::kProjectNameOffset, "NewProject");
  setName(layout::kCategoryNamesOffset, "Unknown");
  setName(layout::kCategoryNamesOffset + layout::kNameBytes, "Category1");
  for (size_t c = 2; c < 256; ++c) setName(layout::kCategoryNamesOffset + c * layout::kNameBytes, "");
}

// Copies the whole project record, so the buffer must hold kProjectRecordBytes bytes.
void ReferenceLibrary::NX_ReadProject(uint8_t* buffer) {
  for (size_t i = 0; i < layout::kProjectRecordBytes; ++i) buffer[i] = project_[i];
}

void ReferenceLibrary::NX_WriteProject(const uint8_t* record) {
  for (size_t i = 0; i < layout::kProjectRecordBytes; ++i) project_[i] = record[i];
}

}  // namespace oculon::reference
