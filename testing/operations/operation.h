// One step of a differential run: a call of the library's C interface with
// all its arguments spelled out, so that the same step can be given to the
// library and to the reference, repeated while shrinking, and printed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace oculon::differential {

enum class Kind : uint8_t {
  Write,            // NX_Write(reg, value)
  Read,             // NX_Read(reg), `repeat` times
  ComponentBurst,   // NX_Write(1, words[i]) for i < count: a vector that stops part way
  RecoVector,       // NX_RecoVector(words, count)
  Lesson,           // NX_RecoVector(words, 256); NX_Write(4, value); NX_Read(15)
  Init,             // NX_Init()
  ReadNeuron,       // NX_ReadNeuron(reg, record)
  WriteNeuron,      // NX_WriteNeuron(reg, words)
  ReadNeurons,      // NX_ReadNeuron(i, record) for i < repeat
  InitProject,      // NX_InitProject()
  ReadProject,      // NX_ReadProject(buffer)
  WriteProject,     // NX_WriteProject(bytes)
  Save,             // NX_SaveBRN(scratch file)
  SaveUncreatable,  // NX_SaveBRN(a path in a missing folder)
  Load,             // NX_LoadBRN(a file made from `file`)
  LoadMissing,      // NX_LoadBRN(a path that does not exist)
  LearnVectors,     // NX_LearnVectors(words, count, settings)
  RecoVectors,      // NX_RecoVectors(words, count, bytes); then `readOuts` times NX_Read(3, 4, 10)
                    // and, with `learnAfter`, NX_Write(4, value); NX_Read(15)
  RecoRegion,       // VX_RecoRegion over `scan`, then the scan's object list and maps
  LearnRegion,      // VX_LearnRegion over `scan` with `settings`, then the object list and maps
  CloseScan,        // VX_Close()
};

// A picture (its pixels in Operation::bytes, row by row, without padding)
// and a region scan over it, with the maps drawn afterwards.
struct ScanRecipe {
  uint16_t width = 0, height = 0, bytesPerPixel = 1;
  std::array<uint16_t, 7> region{};  // the VXRegion: reserved, left, top, width, height, block width, height
  uint16_t x0 = 0, y0 = 0, areaWidth = 0, areaHeight = 0, xStep = 0, yStep = 0;
  uint16_t matches = 0;      // summary word K of VX_RecoRegion
  uint16_t summarySeed = 0;  // of the summary's other bytes
  std::vector<uint8_t> summary;
  uint16_t distanceScale = 0;  // aux1 of the distance map
  uint16_t codeBlock = 0;      // block side of the code map; 0: none drawn
};

// How a knowledge file given to NX_LoadBRN is made: the bytes of the last
// save of the run (or `synthetic` when there was none), cut or zero-padded
// to `length`, then with single bytes replaced.  With `chainRecords` set,
// `synthetic` holds only the project record and the header, and that many
// neuron records made from `chainSeed` follow it (chain_file.h): files of
// thousands of neurons, made when the file is written.
struct KnowledgeFileRecipe {
  bool fromLastSave = false;
  std::vector<uint8_t> synthetic;
  uint32_t chainRecords = 0;
  uint16_t chainSeed = 0;
  uint32_t length = 0;
  std::vector<std::pair<uint32_t, uint8_t>> mutations;
};

struct Operation {
  Kind kind = Kind::Read;
  uint16_t reg = 0;             // register, or neuron index
  uint16_t value = 0;           // value written, or category taught
  uint32_t repeat = 1;          // reads of one register, or neurons read
  uint16_t count = 0;           // components or records
  std::vector<uint16_t> words;  // vector, neuron record or vector records
  std::vector<uint8_t> bytes;   // project record or summary
  std::array<uint16_t, 6> settings{};
  KnowledgeFileRecipe file;
  ScanRecipe scan;
  uint32_t readOuts = 0;    // RecoVectors: best matches read afterwards
  bool learnAfter = false;  // RecoVectors: a lesson of `value` afterwards
  std::string origin;       // how generated contents were made, for the report
};

// The call in readable form, e.g. "NX_Write(4, 0x8005)".
std::string describe(const Operation& op);

// A vector as its components, runs of equal values shortened: "[0 x254, 1, 1]".
std::string describeComponents(const uint16_t* values, size_t count);

std::string hex(uint32_t value);

}  // namespace oculon::differential
