// NX_SaveBRN and NX_LoadBRN: the project record, a 14-byte header and one
// 520-byte record per neuron of the capacity, little-endian.
#include <sys/stat.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "interchange/file_failure.h"
#include "interchange/replacing_file.h"
#include "library/current_engine.h"
#include "library/knowledge_layout.h"
#include "library/little_endian.h"
#include "library/project_record.h"
#include "library/record_layout.h"
#include "oculon.h"

namespace oculon::library {
namespace {

constexpr int kHeaderBytes = kKnowledgeHeaderBytes;
constexpr int kRecordsOffset = kProjectRecordBytes + kHeaderBytes;  // even: records are word-aligned
constexpr int kRecordBytes = sizeof(NeuronRecord);
constexpr uint16_t kRegionRegisters[] = {REG_ROI_LEFT,   REG_ROI_TOP,     REG_ROI_WIDTH,
                                         REG_ROI_HEIGHT, REG_BLOCK_WIDTH, REG_BLOCK_HEIGHT};

// The file in memory, up to a number of neuron records: allocated as words
// so that the records can be transferred in place; the project record and
// header are read as bytes.
class FileImage {
 public:
  explicit FileImage(int records)
      : records_(records), words_(static_cast<uint16_t*>(std::calloc(size() / 2, sizeof(uint16_t)))) {}
  ~FileImage() { std::free(words_); }
  FileImage(const FileImage&) = delete;
  FileImage& operator=(const FileImage&) = delete;

  bool valid() const { return words_ != nullptr; }
  int recordCount() const { return records_; }
  size_t size() const { return kRecordsOffset + static_cast<size_t>(records_) * kRecordBytes; }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words_); }
  uint8_t* header() { return bytes() + kProjectRecordBytes; }
  uint16_t* recordWords() { return words_ + kRecordsOffset / 2; }
  NeuronRecord* records() { return reinterpret_cast<NeuronRecord*>(recordWords()); }
  // Records transferred up to and including the first free one: the
  // neurons of the network are those before it.
  int neuronsIn(int transferred) {
    return transferred > 0 && records()[transferred - 1].category == 0 ? transferred - 1 : transferred;
  }
  // File order and memory order of the record words differ only on
  // big-endian processors.
  void swapRecordWords() {
    if constexpr (std::endian::native == std::endian::big)
      for (size_t i = 0; i < static_cast<size_t>(records_) * kNeuronRecordWords; ++i)
        recordWords()[i] = static_cast<uint16_t>(recordWords()[i] << 8 | recordWords()[i] >> 8);
  }

 private:
  int records_;
  uint16_t* words_;
};

// The size in bytes of a plain file, -1 when it cannot be told (a folder,
// a device, a pipe); reading starts again at the beginning.
long fileSize(FILE* f) {
  struct stat info;
  if (::fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  const long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  std::rewind(f);
  return size;
}

// The records a load reads: those the file holds, whole or in part, and one
// zero record after them, which ends the network as the missing records
// would; never more than the capacity.  A file whose size cannot be told
// gets the capacity.
int recordsToLoad(long size, int capacity) {
  if (size < 0) return capacity;
  const long held = (std::max(0L, size - kRecordsOffset) + kRecordBytes - 1) / kRecordBytes;
  return static_cast<int>(std::min<long>(capacity, held + 1));
}

}  // namespace
}  // namespace oculon::library

using namespace oculon::library;

extern "C" {

uint16_t NX_SaveBRN(const char* path) {
  oculon_file_failure_clear();
  OculonEngine& state = currentEngine();
  oculon::engine::Engine& engine = state.core;
  FileImage image(engine.capacity());
  if (!image.valid()) {
    oculon_file_failure_set("%s: no memory for %zu bytes", path, image.size());
    return 0;
  }
  oculon::interchange::ReplacingFile file(path);
  if (!file.isOpen()) {
    oculon_file_failure_errno("cannot open", path, errno);
    return 0;
  }

  const uint16_t auxStatus = engine.read(REG_AUX_STATUS);
  storeLe16(image.header(), auxStatus);
  engine.write(REG_AUX_STATUS, 0);
  captureProjectRegisters(state);
  for (int i = 0; i < 6; ++i) storeLe16(image.header() + kRegionHeaderOffset + 2 * i, engine.read(kRegionRegisters[i]));

  engine.write(REG_STATUS, STATUS_SAVE_RESTORE);
  engine.write(REG_RESET_POINTER, 0);
  // The committed neurons and the first free one, whose record ends the
  // network.
  const int saved = image.neuronsIn(engine.readNeuronRecords(image.records(), engine.capacity()));
  engine.write(REG_STATUS, 0);
  engine.write(REG_AUX_STATUS, auxStatus);

  std::copy_n(state.projectRecord, kProjectRecordBytes, image.bytes());
  image.swapRecordWords();
  if (!file.commit(image.bytes(), image.size())) {
    oculon_file_failure_errno("cannot write", path, errno);
    return 0;
  }
  return static_cast<uint16_t>(saved);
}

// What a file of n bytes can cost: one block for the project record, the
// header, the records the file holds (the last perhaps in part) and one
// record more, so never more than n + 6 KB, nor more than the engine's whole
// layout (a longer file is refused); and the transfer of the neurons in it.
uint16_t NX_LoadBRN(const char* path) {
  oculon_file_failure_clear();
  OculonEngine& state = currentEngine();
  oculon::engine::Engine& engine = state.core;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    oculon_file_failure_errno("cannot open", path, errno);
    return 0;
  }
  const long size = fileSize(f);
  // A file of a larger network than the engine holds would be cut short.
  const size_t largest = kRecordsOffset + static_cast<size_t>(engine.neurons()) * kRecordBytes;
  if (size >= 0 && static_cast<size_t>(size) > largest) {
    const auto problem = knowledgeLengthProblem(static_cast<size_t>(size), engine.chips());
    if (problem && problem->rfind("holds", 0) == 0) oculon_file_failure_set("%s %s", path, problem->c_str());
    else
      oculon_file_failure_set("%s is longer than a knowledge file of %d neurons: %ld bytes, at most %zu", path,
                              engine.neurons(), size, largest);
    std::fclose(f);
    return 0;
  }
  FileImage image(recordsToLoad(size, engine.capacity()));
  if (!image.valid()) {
    oculon_file_failure_set("%s: no memory for %zu bytes", path, image.size());
    std::fclose(f);
    return 0;
  }
  const size_t got = std::fread(image.bytes(), 1, image.size(), f);
  // What went wrong is told; what was read is loaded all the same.
  const size_t expected = kRecordsOffset + static_cast<size_t>(engine.capacity()) * kRecordBytes;
  if (std::ferror(f)) oculon_file_failure_errno("cannot read", path, errno);
  else if (size >= 0 && static_cast<size_t>(size) != expected &&
           knowledgeLengthProblem(static_cast<size_t>(size), engine.chips()))
    oculon_file_failure_set("%s is not a knowledge file of %d neurons: %ld bytes, not %zu", path, engine.capacity(),
                            size, expected);
  std::fclose(f);
  image.swapRecordWords();

  // A short file replaces only the part of the project record it holds, and
  // sets only the region registers whose words it holds whole; its missing
  // neuron records read as zeros.
  std::copy_n(image.bytes(), std::min<size_t>(got, kProjectRecordBytes), state.projectRecord);
  const size_t headerBytes = got > kProjectRecordBytes ? std::min<size_t>(got - kProjectRecordBytes, kHeaderBytes) : 0;

  const uint16_t auxStatus = engine.read(REG_AUX_STATUS);
  engine.write(REG_AUX_STATUS, 0);
  for (int i = 0; i < 6; ++i)
    if (headerBytes >= static_cast<size_t>(kRegionHeaderOffset + 2 * i + 2))
      engine.write(kRegionRegisters[i], loadLe16(image.header() + kRegionHeaderOffset + 2 * i));
  engine.write(REG_COMMITTED, 0);  // forget

  engine.write(REG_STATUS, STATUS_SAVE_RESTORE);
  engine.write(REG_RESET_POINTER, 0);
  const int loaded = image.neuronsIn(engine.writeNeuronRecords(image.records(), image.recordCount()));
  engine.write(REG_STATUS, 0);

  const uint8_t* registers = state.projectRecord + kProjectRegisterOffset;
  for (int i = 0; i < 4; ++i) {
    const uint16_t v = loadLe16(registers + 2 * i);
    if (v != 0) engine.write(kProjectRegisters[i], v);
  }
  engine.write(REG_AUX_STATUS, auxStatus);
  return static_cast<uint16_t>(loaded);
}

}  // extern "C"
