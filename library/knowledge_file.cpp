// NX_SaveBRN and NX_LoadBRN: the project record, a 14-byte header and one
// 520-byte record per neuron of the capacity, little-endian.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "library/neuron_transfer.h"
#include "library/project_record.h"
#include "library/registers.h"
#include "library/replacing_file.h"
#include "oculon.h"

namespace oculon::library {
namespace {

constexpr int kHeaderBytes = 14;
constexpr int kRecordsOffset = kProjectRecordBytes + kHeaderBytes;
constexpr int kRecordBytes = 2 * kNeuronRecordWords;
constexpr uint16_t kRegionRegisters[] = {REG_ROI_LEFT,   REG_ROI_TOP,     REG_ROI_WIDTH,
                                         REG_ROI_HEIGHT, REG_BLOCK_WIDTH, REG_BLOCK_HEIGHT};

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using FileImage = std::unique_ptr<uint8_t[], FreeDeleter>;

size_t fileSize(int capacity) { return kRecordsOffset + static_cast<size_t>(capacity) * kRecordBytes; }

FileImage zeroedImage(int capacity) {
  return FileImage(static_cast<uint8_t*>(std::calloc(fileSize(capacity), 1)));
}

void storeRecord(uint8_t* out, const uint16_t* words) {
  for (int w = 0; w < kNeuronRecordWords; ++w) storeLe16(out + 2 * w, words[w]);
}
void loadRecord(uint16_t* words, const uint8_t* in) {
  for (int w = 0; w < kNeuronRecordWords; ++w) words[w] = loadLe16(in + 2 * w);
}

}  // namespace
}  // namespace oculon::library

using namespace oculon::library;

extern "C" {

uint16_t NX_SaveBRN(const char* path) {
  const int capacity = globalEngine().capacity();
  FileImage image = zeroedImage(capacity);
  if (!image) return 0;
  ReplacingFile file(path);
  if (!file.isOpen()) return 0;

  uint8_t* header = image.get() + kProjectRecordBytes;
  const uint16_t auxStatus = readRegister(REG_AUX_STATUS);
  storeLe16(header, auxStatus);
  writeRegister(REG_AUX_STATUS, 0);
  captureProjectRegisters();
  for (int i = 0; i < 6; ++i) storeLe16(header + 2 + 2 * i, readRegister(kRegionRegisters[i]));

  writeRegister(REG_STATUS, STATUS_SAVE_RESTORE);
  writeRegister(REG_RESET_POINTER, 0);
  int saved = 0;
  uint16_t record[kNeuronRecordWords];
  while (saved < capacity) {
    readPointerNeuron(record);
    storeRecord(image.get() + kRecordsOffset + static_cast<size_t>(saved) * kRecordBytes, record);
    if (record[259] == 0) break;  // the first free neuron ends the network
    ++saved;
  }
  writeRegister(REG_STATUS, 0);
  writeRegister(REG_AUX_STATUS, auxStatus);

  std::copy_n(projectRecord(), kProjectRecordBytes, image.get());
  if (!file.commit(image.get(), fileSize(capacity))) return 0;
  return static_cast<uint16_t>(saved);
}

uint16_t NX_LoadBRN(const char* path) {
  const int capacity = globalEngine().capacity();
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return 0;
  FileImage image = zeroedImage(capacity);
  if (!image) {
    std::fclose(f);
    return 0;
  }
  const size_t got = std::fread(image.get(), 1, fileSize(capacity), f);
  std::fclose(f);

  // A short file replaces only the part of the project record it holds, and
  // sets only the region registers whose words it holds whole.
  std::copy_n(image.get(), std::min<size_t>(got, kProjectRecordBytes), projectRecord());
  const size_t headerBytes =
      got > kProjectRecordBytes ? std::min<size_t>(got - kProjectRecordBytes, kHeaderBytes) : 0;
  const uint8_t* header = image.get() + kProjectRecordBytes;

  const uint16_t auxStatus = readRegister(REG_AUX_STATUS);
  writeRegister(REG_AUX_STATUS, 0);
  for (int i = 0; i < 6; ++i)
    if (headerBytes >= static_cast<size_t>(4 + 2 * i))
      writeRegister(kRegionRegisters[i], loadLe16(header + 2 + 2 * i));
  writeRegister(REG_COMMITTED, 0);  // forget

  writeRegister(REG_STATUS, STATUS_SAVE_RESTORE);
  writeRegister(REG_RESET_POINTER, 0);
  int loaded = 0;
  uint16_t record[kNeuronRecordWords];
  while (loaded < capacity) {
    loadRecord(record, image.get() + kRecordsOffset + static_cast<size_t>(loaded) * kRecordBytes);
    writePointerNeuron(record);
    if (record[259] == 0) break;
    ++loaded;
  }
  writeRegister(REG_STATUS, 0);

  const uint8_t* registers = projectRecord() + kProjectRegisterWords;
  const uint16_t targets[] = {REG_MIN_INFLUENCE_FIELD, REG_MAX_INFLUENCE_FIELD, REG_GLOBAL_CONTEXT,
                              REG_STATUS};
  for (int i = 0; i < 4; ++i) {
    const uint16_t v = loadLe16(registers + 2 * i);
    if (v != 0) writeRegister(targets[i], v);
  }
  writeRegister(REG_AUX_STATUS, auxStatus);
  return static_cast<uint16_t>(loaded);
}

}  // extern "C"
