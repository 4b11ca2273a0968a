// The choice of operations and of their arguments.  Arguments are drawn
// mostly from small tables of values that sit on the edges of the rules
// (0, 255, 256, 0x7FFF, 0x8000, 0xFFFF, contexts with the norm bit, ...).
// Vectors come from four prototypes with a few changes, so that neurons fire
// for each other, and sometimes carry components above 255.
//
// Costs are kept in hand here: the reference is slow on full stores, so
// category fills that commit all 2048 neurons are rare, and learning passes
// that repeat until nothing is committed get records that cannot keep
// committing for ever.
#include "operation_decoder.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "chain_file.h"
#include "patterns.h"
#include "reference/record_layout.h"

namespace oculon::differential {

namespace layout = reference::layout;

namespace {

class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool exhausted() const { return position_ >= size_; }
  uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
  uint16_t word() {
    const uint16_t low = byte();
    return static_cast<uint16_t>(low | byte() << 8);
  }
  unsigned below(unsigned n) { return n <= 256 ? byte() % n : word() % n; }
  template <typename T, size_t N>
  T pick(const T (&table)[N]) {
    return table[below(N)];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

std::string format(const char* pattern, unsigned a, unsigned b = 0, unsigned c = 0, unsigned d = 0) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b, c, d);
  return text;
}

const uint16_t kWideComponents[] = {255, 256, 300, 1000, 0x7FFF, 0x8000, 0xFF00, 0xFFFE, 0xFFFF, 0x1234};
const uint16_t kCategories[] = {1, 1, 2, 2,      3,      3,      4,      5,      7,   9,  1,
                                2, 3, 0, 0x7FFF, 0x8000, 0x8003, 0xFFFF, 0xFFFE, 255, 256};
const uint16_t kContexts[] = {1, 1, 1, 0, 2, 5, 0x80, 0x81, 0x85, 0xFF, 0x100};
const uint16_t kFields[] = {0, 1, 2, 3, 100, 1000, 5000, 0x4000, 0x8000, 0xFFFF};
const uint16_t kMinFields[] = {2, 2, 0, 1, 3, 10, 100, 1000, 0x4000, 0xFFFF};
const uint16_t kMaxFields[] = {0x4000, 0x4000, 0x8000, 0, 1, 2, 100, 1000, 5000, 0xFFFF};
const uint16_t kGlobalContexts[] = {1, 1, 0, 0, 2, 5, 0x80, 0x81, 0x85, 0xFF, 0x100, 0xFFFF};
const uint16_t kStatuses[] = {0, 0, 0, 0x10, 0x10, 0x20, 0x20, 0x30, 0x0C, 0x04, 0x08, 0x14, 0x2C, 0xFFFF, 0x40};

uint16_t component(ByteSource& in, bool narrow) {
  const uint8_t b = in.byte();
  if (b < 224 || narrow) return b;
  return in.pick(kWideComponents);
}

std::vector<uint16_t> decodeVector(ByteSource& in, bool narrow = false) {
  std::vector<uint16_t> v(256, 0);
  const unsigned kind = in.below(12);
  if (kind == 0) {
    const uint16_t value = component(in, narrow);
    for (auto& c : v) c = value;
  } else if (kind <= 5) {
    const unsigned p = in.below(4);
    for (unsigned k = 0; k < 256; ++k) v[k] = prototype(p, k);
    const unsigned changes = in.below(4);
    for (unsigned i = 0; i < changes; ++i) {
      const uint8_t index = in.byte();
      v[index] = component(in, narrow);
    }
  } else if (kind <= 7) {
    // A prototype with small noise everywhere.
    const unsigned p = in.below(4);
    Scrambler s(in.word());
    for (unsigned k = 0; k < 256; ++k) {
      const int noisy = prototype(p, k) + static_cast<int>(s.next() % 7) - 3;
      v[k] = static_cast<uint16_t>(noisy < 0 ? 0 : noisy > 255 ? 255 : noisy);
    }
  } else if (kind == 8) {
    Scrambler s(in.word());
    for (auto& c : v) c = static_cast<uint16_t>(s.next() & 0xFF);
  } else if (kind == 9 && !narrow) {
    Scrambler s(in.word());
    for (auto& c : v) c = static_cast<uint16_t>(s.next());
  } else if (kind == 10 && !narrow) {
    const unsigned p = in.below(4);
    for (unsigned k = 0; k < 256; ++k) v[k] = prototype(p, k);
    Scrambler s(in.word());
    const unsigned wide = 1 + in.below(8);
    for (unsigned i = 0; i < wide; ++i) v[s.next() & 0xFF] = static_cast<uint16_t>(256 + s.next() % 0xFF00);
  } else {
    const unsigned spikes = in.below(5);
    for (unsigned i = 0; i < spikes; ++i) {
      const uint8_t index = in.byte();
      v[index] = component(in, narrow);
    }
  }
  return v;
}

// Mostly the first few neurons; else the ends of the first chip and of
// the chain, on both sides, and far beyond.
uint16_t neuronIndex(ByteSource& in, uint16_t chips) {
  const uint8_t b = in.byte();
  if (b < 150) return static_cast<uint16_t>(b % 6);
  if (b < 210) return static_cast<uint16_t>(b % 40);
  const auto end = static_cast<uint16_t>(2048 * chips);
  const uint16_t far[] = {2046,
                          2047,
                          2047,
                          2048,
                          2048,
                          2049,
                          static_cast<uint16_t>(end - 2),
                          static_cast<uint16_t>(end - 1),
                          static_cast<uint16_t>(end - 1),
                          end,
                          end,
                          static_cast<uint16_t>(end + 1),
                          3000,
                          0x8000,
                          0xFFFF};
  return in.pick(far);
}

uint16_t writeValue(ByteSource& in, uint16_t reg) {
  switch (reg) {
    case 0: return in.pick(kContexts);
    case 1:
    case 2:
    case 8: return component(in, false);
    case 3: {
      const uint16_t indexes[] = {0, 0, 1, 2, 100, 254, 255, 255, 256, 300, 0xFFFF};
      return in.below(4) == 0 ? in.byte() : in.pick(indexes);
    }
    case 4: return in.pick(kCategories);
    case 5: return in.pick(kFields);
    case 6: return in.pick(kMinFields);
    case 7: return in.pick(kMaxFields);
    case 9: {
      // A non-zero fill commits all 2048 neurons, which makes the rest of the
      // sequence slow for the reference: keep it rare.
      const uint16_t categories[] = {5, 0x8001, 0xFFFF};
      return in.below(24) == 0 ? in.pick(categories) : 0;
    }
    case 11: return in.pick(kGlobalContexts);
    case 13: return in.pick(kStatuses);
    default: return in.word();
  }
}

Operation decodeWrite(ByteSource& in) {
  const uint16_t registers[] = {0,  0,  1,  1,  1,  2,  2,  3,  3,  4,  4,  4,  4,  5,  5,  6,   6,      7,
                                7,  8,  8,  9,  10, 11, 11, 11, 12, 12, 13, 13, 13, 13, 13, 15,  17,     18,
                                19, 20, 21, 22, 28, 28, 29, 30, 31, 64, 14, 16, 23, 27, 32, 100, 0x8000, 0xFFFF};
  Operation op;
  op.kind = Kind::Write;
  op.reg = in.pick(registers);
  op.value = writeValue(in, op.reg);
  return op;
}

Operation decodeRead(ByteSource& in, uint16_t chips) {
  const uint16_t registers[] = {4, 4, 4, 4, 4, 3, 3, 10, 10, 1, 1, 1, 0, 5, 2, 15, 29, 30, 13};
  Operation op;
  op.kind = Kind::Read;
  op.reg = in.pick(registers);
  const uint8_t b = in.byte();
  if (b < 190) {
    op.repeat = 1;
  } else if (b < 230) {
    op.repeat = 2 + b % 40;
  } else if (b < 248) {
    op.repeat = 255 + b % 3;
  } else {
    // Up to the end of the first chip and of the chain, and past them.
    const uint32_t end = 2048u * chips;
    const uint32_t long_runs[] = {2048, 2049, 2049, 2100, end, end + 1};
    op.repeat = in.pick(long_runs);
  }
  return op;
}

std::vector<uint16_t> decodeNeuronRecord(ByteSource& in) {
  std::vector<uint16_t> record(layout::kNeuronRecordWords, 0);
  record[layout::kNeuronContextWord] = in.pick(kContexts);
  const auto v = decodeVector(in);
  for (int k = 0; k < 256; ++k) record[layout::kNeuronFirstComponentWord + k] = v[k];
  record[layout::kNeuronFieldWord] = in.pick(kFields);
  record[layout::kNeuronIdentifierWord] = in.word();
  record[layout::kNeuronCategoryWord] = in.pick(kCategories);
  return record;
}

void putWord(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Names of a pattern, and the four register words from the tables.
std::vector<uint8_t> decodeProjectRecord(ByteSource& in, std::string& origin) {
  std::vector<uint8_t> project(layout::kProjectRecordBytes, 0);
  const uint16_t seed = in.word();
  Scrambler s(seed);
  for (size_t b = 0; b < layout::kProjectMinFieldOffset; ++b) project[b] = static_cast<uint8_t>(s.next());
  const uint16_t minField = in.below(3) == 0 ? 0 : in.pick(kMinFields);
  const uint16_t maxField = in.below(3) == 0 ? 0 : in.pick(kMaxFields);
  const uint16_t context = in.pick(kGlobalContexts);
  const uint16_t status = in.pick(kStatuses);
  putWord(project, layout::kProjectMinFieldOffset, minField);
  putWord(project, layout::kProjectMaxFieldOffset, maxField);
  putWord(project, layout::kProjectGlobalContextOffset, context);
  putWord(project, layout::kProjectStatusOffset, status);
  origin = format("names scrambled from seed %u, min field %u, max field %u, context %u", seed, minField, maxField,
                  context) +
           format(", status %u", status);
  return project;
}

Operation decodeWriteProject(ByteSource& in) {
  Operation op;
  op.kind = Kind::WriteProject;
  op.bytes = decodeProjectRecord(in, op.origin);
  return op;
}

// The project record and the header of a file.
std::vector<uint8_t> decodeKnowledgeHead(ByteSource& in, std::string& origin) {
  std::vector<uint8_t> bytes = decodeProjectRecord(in, origin);
  bytes.resize(layout::kNeuronRecordsOffset, 0);
  for (size_t w = 0; w < layout::kKnowledgeHeaderWords; ++w)
    putWord(bytes, layout::kKnowledgeHeaderOffset + 2 * w, in.word());
  return bytes;
}

// Lengths longer than the engine takes: one byte, one record, one chip.
uint32_t longerThanTheEngine(ByteSource& in, uint16_t chips) {
  const auto longest = static_cast<uint32_t>(layout::knowledgeFileBytes(2048u * chips));
  const uint32_t extra[] = {1, 2, static_cast<uint32_t>(layout::kNeuronRecordBytes),
                            static_cast<uint32_t>(2048 * layout::kNeuronRecordBytes)};
  return longest + in.pick(extra);
}

Operation decodeLoad(ByteSource& in, uint16_t chips) {
  Operation op;
  op.kind = Kind::Load;
  KnowledgeFileRecipe& file = op.file;
  file.fromLastSave = in.below(2) == 0;

  // A short file of its own: project record, header, a few neuron records
  // and, usually, a free record after them.
  std::string projectOrigin;
  std::vector<uint8_t> bytes = decodeKnowledgeHead(in, projectOrigin);
  const unsigned neurons = in.below(6);
  for (unsigned i = 0; i <= neurons; ++i) {
    std::vector<uint16_t> record = decodeNeuronRecord(in);
    if (i == neurons) record[layout::kNeuronCategoryWord] = 0;
    const size_t base = bytes.size();
    bytes.resize(base + layout::kNeuronRecordBytes);
    for (size_t w = 0; w < layout::kNeuronRecordWords; ++w) putWord(bytes, base + 2 * w, record[w]);
  }
  file.synthetic = bytes;
  op.origin = format("a file of %u records (", neurons + 1) + projectOrigin + ")";

  const uint8_t b = in.byte();
  if (b < 40) {
    file.length = static_cast<uint32_t>(layout::knowledgeFileBytes(2048u * chips));
  } else if (b < 50) {
    file.length = layout::kKnowledgeFileBytes;  // of one chip
  } else if (b < 58) {
    file.length = longerThanTheEngine(in, chips);
  } else if (b < 150) {
    file.length = static_cast<uint32_t>(bytes.size());
  } else if (b < 170) {
    file.length = in.below(layout::kProjectRecordBytes + 1);
  } else if (b < 200) {
    file.length = static_cast<uint32_t>(layout::kKnowledgeHeaderOffset + in.below(layout::kKnowledgeHeaderBytes));
  } else {
    file.length = static_cast<uint32_t>(layout::kNeuronRecordsOffset + in.below(4) * layout::kNeuronRecordBytes +
                                        in.below(layout::kNeuronRecordBytes));
  }

  const unsigned mutations = in.below(4);
  for (unsigned m = 0; m < mutations; ++m) {
    const unsigned record = in.below(4);
    const size_t recordBase = layout::kNeuronRecordsOffset + record * layout::kNeuronRecordBytes;
    const uint32_t offsets[] = {
        static_cast<uint32_t>(layout::kProjectMinFieldOffset + in.below(8)),
        static_cast<uint32_t>(layout::kKnowledgeHeaderOffset + in.below(14)),
        static_cast<uint32_t>(recordBase + 2 * layout::kNeuronCategoryWord + in.below(2)),
        static_cast<uint32_t>(recordBase + 2 * layout::kNeuronCategoryWord + in.below(2)),
        static_cast<uint32_t>(recordBase + 2 * layout::kNeuronContextWord + in.below(2)),
        static_cast<uint32_t>(recordBase + 2 * layout::kNeuronFieldWord + in.below(2)),
        static_cast<uint32_t>(recordBase + in.below(layout::kNeuronRecordBytes)),
        in.below(file.length + 1),
    };
    file.mutations.emplace_back(in.pick(offsets), in.byte());
  }
  return op;
}

// A file of thousands of neurons: up to and across the first join, up to
// the end of the chain, one past it; its length that of its records, of the
// chain, of one chip, or longer than the engine takes.
Operation decodeChainLoad(ByteSource& in, uint16_t chips) {
  Operation op;
  op.kind = Kind::Load;
  KnowledgeFileRecipe& file = op.file;
  file.fromLastSave = in.below(8) == 0;
  std::string projectOrigin;
  file.synthetic = decodeKnowledgeHead(in, projectOrigin);
  const uint32_t end = 2048u * chips;
  // Counts past the end of this chain are taken as one past it.
  const uint32_t counts[] = {2046, 2047, 2048, 2049, 2050, end - 1, end, end, end + 1, 4095, 4096, 4097};
  file.chainRecords = std::min(in.pick(counts), end + 1);
  file.chainSeed = in.word();
  switch (in.below(8)) {
    case 0:
    case 1:
    case 2: file.length = static_cast<uint32_t>(layout::knowledgeFileBytes(file.chainRecords)); break;
    case 3:
    case 4: file.length = static_cast<uint32_t>(layout::knowledgeFileBytes(end)); break;
    case 5:
      file.length = layout::kKnowledgeFileBytes;  // of one chip
      break;
    case 6: file.length = longerThanTheEngine(in, chips); break;
    default:  // part of the record after the last
      file.length =
          static_cast<uint32_t>(layout::knowledgeFileBytes(file.chainRecords) + in.below(layout::kNeuronRecordBytes));
      break;
  }
  op.origin = describeChainRecords(file.chainRecords, file.chainSeed) + ", " + projectOrigin;

  // Changes where the chain's joins are.
  const unsigned mutations = in.below(3);
  for (unsigned m = 0; m < mutations; ++m) {
    const uint32_t records[] = {2047, 2048, file.chainRecords - 1, file.chainRecords};
    const size_t recordBase = layout::knowledgeFileBytes(in.pick(records));
    const uint32_t offsets[] = {
        static_cast<uint32_t>(recordBase + 2 * layout::kNeuronCategoryWord + in.below(2)),
        static_cast<uint32_t>(recordBase + 2 * layout::kNeuronContextWord + in.below(2)),
        static_cast<uint32_t>(recordBase + 2 * layout::kNeuronFieldWord + in.below(2)),
        static_cast<uint32_t>(recordBase + 2 * layout::kNeuronFirstComponentWord + in.below(512)),
    };
    file.mutations.emplace_back(in.pick(offsets), in.byte());
  }
  return op;
}

// Records for passes that repeat until nothing is committed.  Such passes
// only end soon when no record keeps being committed as a degenerate neuron,
// that is when no two records, and hardly ever a record and a neuron taught
// elsewhere, lie closer than the minimum field: narrow components (no sum
// wraps round), first components two apart, and two last components of 255.
void makeRecordsSettle(std::vector<uint16_t>& words, uint16_t count, uint8_t offset) {
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t* r = &words[size_t{i} * layout::kVectorRecordWords];
    for (int k = 0; k < 256; ++k) r[k] &= 0xFF;
    r[0] = static_cast<uint16_t>((offset + 2 * i) & 0xFF);
    r[254] = 255;
    r[255] = 255;
  }
}

std::vector<uint16_t> decodeVectorRecords(ByteSource& in, uint16_t count, bool narrow) {
  std::vector<uint16_t> words(size_t{count} * layout::kVectorRecordWords, 0);
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t* r = &words[size_t{i} * layout::kVectorRecordWords];
    const auto v = decodeVector(in, narrow);
    for (int k = 0; k < 256; ++k) r[k] = v[k];
    // Words the library must leave alone, or only partly fill.
    Scrambler s(in.word());
    for (size_t w = 256; w < layout::kVectorRecordWords; ++w) r[w] = static_cast<uint16_t>(s.next());
    r[layout::kTeachCategoryWord] = in.pick(kCategories);
    const uint16_t categoryWords[] = {7, 0x8003, 0xFFFF, 0x7FFF, 300, 0};
    r[layout::kFirstCategoryWord] = in.pick(categoryWords);
  }
  return words;
}

Operation decodeLearnVectors(ByteSource& in) {
  Operation op;
  op.kind = Kind::LearnVectors;
  const uint16_t strategies[] = {0, 0, 0, 1, 1, 2, 3, 3, 4, 0xFFFF};
  const uint16_t strategy = in.pick(strategies);
  const uint16_t norms[] = {0, 0, 0, 1, 0x80, 0xFFFF};
  op.settings[layout::kSettingsNorm] = in.pick(norms);
  op.settings[layout::kSettingsMinField] = in.below(2) == 0 ? 0 : in.pick(kMinFields);
  op.settings[layout::kSettingsMaxField] = in.below(2) == 0 ? 0 : in.pick(kMaxFields);
  op.settings[layout::kSettingsStrategy] = strategy;

  bool repeatsUntilSettled = false;
  switch (strategy) {
    case layout::kStrategySupervised: {
      const uint16_t fixed[] = {0, 0, 0, 3, 0x8005, 0xFFFF};
      op.settings[layout::kSettingsParameterA] = in.pick(fixed);
      const uint16_t passes[] = {1, 1, 0, 2};
      op.settings[layout::kSettingsParameterB] = in.pick(passes);
      op.count = static_cast<uint16_t>(in.below(9));
      repeatsUntilSettled = op.settings[layout::kSettingsParameterB] != 1;
      break;
    }
    case layout::kStrategyAutoCategory: {
      const uint16_t first[] = {0, 0, 1, 7, 0x7FFF, 0xFFFE, 0xFFFF};
      op.settings[layout::kSettingsParameterA] = in.pick(first);
      op.settings[layout::kSettingsParameterB] = in.word();
      op.count = static_cast<uint16_t>(in.below(9));
      repeatsUntilSettled = true;
      break;
    }
    case layout::kStrategyCategoryTarget: {
      const uint16_t base[] = {0, 0, 1, 5, 0xFFFE};
      const uint16_t targets[] = {0, 1, 2, 3, 4, 6, 10, 0xFFFF};
      op.settings[layout::kSettingsParameterA] = in.pick(base);
      op.settings[layout::kSettingsParameterB] = in.pick(targets);
      op.count = static_cast<uint16_t>(1 + in.below(5));
      break;
    }
    case layout::kStrategyKnnScore: {
      const uint16_t ks[] = {0, 1, 1, 2, 3, 5, 20, 300};
      op.settings[layout::kSettingsParameterA] = in.pick(ks);
      op.settings[layout::kSettingsParameterB] = in.word();
      op.count = static_cast<uint16_t>(in.below(13));
      break;
    }
    default:
      op.settings[layout::kSettingsParameterA] = in.word();
      op.settings[layout::kSettingsParameterB] = in.word();
      op.count = static_cast<uint16_t>(in.below(4));
      break;
  }
  op.words = decodeVectorRecords(in, op.count, repeatsUntilSettled);
  if (repeatsUntilSettled) {
    // Passes that repeat until nothing is committed only end quickly when
    // records cannot make each other degenerate.
    // A maximum field below the minimum would commit every record
    // degenerate, pass after pass.
    const uint16_t maxFields[] = {100, 1000, 5000, 0x4000, 0x8000, 0xFFFF};
    op.settings[layout::kSettingsMinField] = 2;
    op.settings[layout::kSettingsMaxField] = in.pick(maxFields);
    makeRecordsSettle(op.words, op.count, in.byte());
  }
  return op;
}

// Many records from one seed, as a camera's regions are: near the
// prototypes with small noise, some repeated (equal distances), a few with
// a component above 255.
std::vector<uint16_t> expandVectorRecords(ByteSource& in, uint16_t count, std::string& origin) {
  const uint16_t seed = in.word();
  const unsigned wideRates[] = {4, 16, 1000};
  const unsigned wideOneIn = in.pick(wideRates);
  Scrambler s(seed);
  std::vector<uint16_t> words(size_t{count} * layout::kVectorRecordWords, 0);
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t* r = &words[size_t{i} * layout::kVectorRecordWords];
    if (i > 0 && s.next() % 8 == 0) {
      std::copy_n(r - layout::kVectorRecordWords, 256, r);
    } else {
      const unsigned p = s.next() % 4;
      for (unsigned k = 0; k < 256; ++k) {
        const int noisy = prototype(p, k) + static_cast<int>(s.next() % 9) - 4;
        r[k] = static_cast<uint16_t>(noisy < 0 ? 0 : noisy > 255 ? 255 : noisy);
      }
      if (s.next() % wideOneIn == 0) r[s.next() & 0xFF] = static_cast<uint16_t>(256 + s.next() % 0xFF00);
    }
    for (size_t w = 256; w < layout::kVectorRecordWords; ++w) r[w] = static_cast<uint16_t>(s.next());
  }
  origin =
      format("%u records near the prototypes from seed %u, one in %u with a wide component", count, seed, wideOneIn);
  return words;
}

Operation decodeRecoVectors(ByteSource& in) {
  Operation op;
  op.kind = Kind::RecoVectors;
  const uint8_t b = in.byte();
  std::string records;
  if (b < 200) {
    op.count = static_cast<uint16_t>(1 + b % 12);
  } else if (b < 235) {
    op.count = static_cast<uint16_t>(1 + b % 40);
  } else {
    // Enough records for the library to share them out over threads.
    op.count = static_cast<uint16_t>(129 + in.below(200));
  }
  op.words = op.count > 40 ? expandVectorRecords(in, op.count, records) : decodeVectorRecords(in, op.count, false);
  // What the records leave behind: the rest of the firing list, and the
  // fired flags and distances as a lesson uses them.
  const uint32_t readOuts[] = {0, 0, 0, 0, 1, 2, 5, 2049};
  op.readOuts = in.pick(readOuts);
  op.learnAfter = in.below(4) == 0;
  op.value = in.pick(kCategories);
  op.bytes.assign(layout::kRecoSummaryBytes, 0);
  const uint16_t seed = in.word();
  Scrambler s(seed);
  for (size_t i = 0; i < layout::kSummaryMatchesOffset; ++i) op.bytes[i] = static_cast<uint8_t>(s.next());
  const uint16_t matches[] = {0, 1, 2, 3, 4, 5, 5, 5, 6, 9, 0x100, 0xFFFF};
  const uint16_t k = in.pick(matches);
  putWord(op.bytes, layout::kSummaryMatchesOffset, k);
  op.origin = format("{K %u, other bytes scrambled from seed %u}", k, seed) + (records.empty() ? "" : "; " + records);
  return op;
}

// Pictures that come back often, so that what one scan teaches another
// recognises: gradients, stripes, a checker board, noise and flat grey.
std::vector<uint8_t> decodePicture(ByteSource& in, const ScanRecipe& scan, std::string& origin) {
  const unsigned pattern = in.below(5);
  const uint16_t seed = static_cast<uint16_t>(in.below(3));
  std::vector<uint8_t> pixels(size_t{scan.width} * scan.height * scan.bytesPerPixel);
  Scrambler s(seed);
  for (unsigned y = 0; y < scan.height; ++y)
    for (unsigned x = 0; x < scan.width; ++x)
      for (unsigned c = 0; c < scan.bytesPerPixel; ++c) {
        unsigned v = 0;
        switch (pattern) {
          case 0: v = x * (3 + seed) + y * 2 + c * 40; break;
          case 1: v = ((x + seed) / 4 % 2) * 180 + y + c; break;
          case 2: v = ((x / 6 + y / 6 + seed) % 2) * 200 + 20; break;
          case 3: v = s.next(); break;
          default: v = 100 + 20 * seed; break;
        }
        pixels[(size_t{y} * scan.width + x) * scan.bytesPerPixel + c] = static_cast<uint8_t>(v);
      }
  const char* names[] = {"gradient", "stripes", "checker board", "noise", "flat grey"};
  origin = std::string(names[pattern]) + format(" %u", seed);
  return pixels;
}

// The positions of a scan, by the rules of the scan: rows and columns from
// y0 and x0 in steps, while the region starts before the end of the area
// less its size (16-bit) and inside the picture.
unsigned long scanPositions(const ScanRecipe& s) {
  if (s.xStep == 0 || s.yStep == 0) return 0;
  const unsigned right = std::min<unsigned>(static_cast<uint16_t>(s.x0 + s.areaWidth - s.region[3]), s.width);
  const unsigned bottom = std::min<unsigned>(static_cast<uint16_t>(s.y0 + s.areaHeight - s.region[4]), s.height);
  const unsigned long columns = s.x0 < right ? (right - s.x0 + s.xStep - 1) / s.xStep : 0;
  const unsigned long rows = s.y0 < bottom ? (bottom - s.y0 + s.yStep - 1) / s.yStep : 0;
  return columns * rows;
}

Operation decodeScan(ByteSource& in, Kind kind) {
  Operation op;
  op.kind = kind;
  ScanRecipe& s = op.scan;
  s.width = static_cast<uint16_t>(16 + in.below(57));
  s.height = static_cast<uint16_t>(16 + in.below(41));
  s.bytesPerPixel = in.below(3) == 0 ? 3 : 1;
  op.bytes = decodePicture(in, s, op.origin);
  const uint16_t sides[] = {8, 12, 16, 16, 20, 24, 24, 33, 48, 100, 0};
  const uint16_t blocks[] = {1, 2, 2, 3, 3, 3, 4, 5, 8, 0};
  s.region = {in.word(), in.word(), in.word(), in.pick(sides), in.pick(sides), in.pick(blocks), in.pick(blocks)};
  const uint16_t starts[] = {0, 0, 0, 0, 1, 2, 5, 30, 200};
  s.x0 = in.pick(starts);
  s.y0 = in.pick(starts);
  const uint16_t areas[] = {0, 10, 40, 0xFFFF};
  s.areaWidth = in.below(2) == 0 ? s.width : in.pick(areas);
  s.areaHeight = in.below(2) == 0 ? s.height : in.pick(areas);
  const uint16_t steps[] = {1, 2, 2, 3, 3, 4, 4, 5, 7, 0};
  s.xStep = in.pick(steps);
  s.yStep = in.pick(steps);
  // The reference recognises a vector in hundreds of register writes, and
  // learning passes cost more: keep the positions in hand.
  const unsigned long most = kind == Kind::RecoRegion ? 400 : 60;
  while (scanPositions(s) > most) {
    s.xStep = static_cast<uint16_t>(s.xStep + 1);
    s.yStep = static_cast<uint16_t>(s.yStep + 1);
  }
  const uint16_t scales[] = {0, 0, 1, 100, 3000, 0xFFFF};
  s.distanceScale = in.pick(scales);
  const uint16_t codeBlocks[] = {0, 0, 2, 3, 4, 16};
  s.codeBlock = in.pick(codeBlocks);
  if (kind == Kind::RecoRegion) {
    const uint16_t matches[] = {0, 1, 1, 2, 3, 5, 9};
    s.matches = in.pick(matches);
    s.summarySeed = in.word();
    s.summary.assign(layout::kRecoSummaryBytes, 0);
    Scrambler bytes(s.summarySeed);
    for (size_t i = 0; i < layout::kSummaryMatchesOffset; ++i) s.summary[i] = static_cast<uint8_t>(bytes.next());
    putWord(s.summary, layout::kSummaryMatchesOffset, s.matches);
    return op;
  }
  // Learning: one supervised pass, a search for a category count, or
  // nearest-neighbour scores; passes that repeat until nothing is
  // committed could go on for long over overlapping regions.
  const uint16_t strategies[] = {0, 0, 0, 2, 3};
  const uint16_t strategy = in.pick(strategies);
  const uint16_t norms[] = {0, 0, 1};
  op.settings[layout::kSettingsNorm] = in.pick(norms);
  op.settings[layout::kSettingsMinField] = in.below(2) == 0 ? 0 : in.pick(kMinFields);
  op.settings[layout::kSettingsMaxField] = in.below(2) == 0 ? 0 : in.pick(kMaxFields);
  op.settings[layout::kSettingsStrategy] = strategy;
  op.settings[layout::kSettingsParameterA] = strategy == layout::kStrategySupervised ? in.pick(kCategories)
                                             : strategy == layout::kStrategyKnnScore
                                                 ? static_cast<uint16_t>(1 + in.below(4))
                                                 : static_cast<uint16_t>(in.below(3));
  op.settings[layout::kSettingsParameterB] =
      strategy == layout::kStrategySupervised ? 1 : static_cast<uint16_t>(in.below(8));
  return op;
}

Operation decodeOne(ByteSource& in, uint16_t chips) {
  // Chain files are loads of their own kind in the mix.
  enum class Choice : uint8_t { Operation, ChainLoad };
  struct Weighted {
    Kind kind;
    unsigned weight;
    Choice choice = Choice::Operation;
  };
  // Saving, loading and reading many neurons cost milliseconds: rare.  A
  // chain of several chips needs files of thousands of neurons to reach
  // its joins; a chip has other ways to fill its store.
  const Weighted mix[] = {
      {Kind::Write, 240},
      {Kind::Read, 120},
      {Kind::ComponentBurst, 45},
      {Kind::RecoVector, 160},
      {Kind::Lesson, 175},
      {Kind::Init, 8},
      {Kind::ReadNeuron, 45},
      {Kind::WriteNeuron, 55},
      {Kind::ReadNeurons, 10},
      {Kind::InitProject, 8},
      {Kind::ReadProject, 12},
      {Kind::WriteProject, 8},
      {Kind::Save, chips > 1 ? 3u : 1u},
      {Kind::SaveUncreatable, 2},
      {Kind::Load, 3},
      {Kind::LoadMissing, 3},
      {Kind::LearnVectors, 40},
      {Kind::RecoVectors, 40},
      {Kind::RecoRegion, 12},
      {Kind::LearnRegion, 8},
      {Kind::CloseScan, 2},
      {Kind::Load, chips > 1 ? 10u : 2u, Choice::ChainLoad},
  };
  unsigned total = 0;
  for (const Weighted& w : mix) total += w.weight;
  unsigned roll = in.word() % total;
  Weighted chosen = mix[1];
  for (const Weighted& w : mix) {
    if (roll < w.weight) {
      chosen = w;
      break;
    }
    roll -= w.weight;
  }
  if (chosen.choice == Choice::ChainLoad) return decodeChainLoad(in, chips);

  Operation op;
  op.kind = chosen.kind;
  switch (chosen.kind) {
    case Kind::Write: return decodeWrite(in);
    case Kind::Read: return decodeRead(in, chips);
    case Kind::ComponentBurst:
      op.words = decodeVector(in);
      op.count = static_cast<uint16_t>(1 + in.word() % 300);
      return op;
    case Kind::RecoVector: {
      op.words = decodeVector(in);
      const uint16_t counts[] = {256, 256, 256, 256, 256, 256, 0, 1, 2, 3, 255, 300, 0xFFFF};
      op.count = in.below(6) == 0 ? static_cast<uint16_t>(in.word() % 301) : in.pick(counts);
      return op;
    }
    case Kind::Lesson:
      op.words = decodeVector(in);
      op.value = in.pick(kCategories);
      return op;
    case Kind::ReadNeuron: op.reg = neuronIndex(in, chips); return op;
    case Kind::WriteNeuron:
      op.reg = neuronIndex(in, chips);
      op.words = decodeNeuronRecord(in);
      return op;
    case Kind::ReadNeurons: {
      const uint32_t counts[] = {1, 2, 3, 4, 8, 16, 16, 40, 300};
      const uint32_t whole[] = {2048, 2049, 2048u * chips};
      op.repeat = in.byte() == 0xFF ? in.pick(whole) : in.pick(counts);
      return op;
    }
    case Kind::WriteProject: return decodeWriteProject(in);
    case Kind::Load: return decodeLoad(in, chips);
    case Kind::LearnVectors: return decodeLearnVectors(in);
    case Kind::RecoVectors: return decodeRecoVectors(in);
    case Kind::RecoRegion:
    case Kind::LearnRegion: return decodeScan(in, chosen.kind);
    default: return op;
  }
}

}  // namespace

std::vector<Operation> decodeOperations(const uint8_t* data, size_t size, uint16_t chips, size_t maxOperations) {
  ByteSource in(data, size);
  std::vector<Operation> ops;
  while (!in.exhausted() && ops.size() < maxOperations) ops.push_back(decodeOne(in, chips));
  return ops;
}

}  // namespace oculon::differential
