// Whole-neuron transfers.  Where the register sequence would start from
// component index 0 in save-and-restore mode, the records are moved in
// blocks of neurons, which keeps the component-major store in cache; in any
// other state the sequence itself runs.
#include <algorithm>

#include "engine/engine.h"
#include "oculon.h"

namespace oculon::engine {

namespace {
constexpr int kRecordWords = 260;
constexpr int kBlock = 32;
}  // namespace

int Engine::readNeuronRecords(uint16_t* records, int count) {
  if (!saveRestore() || index_ != 0 || registerPathOnly_) {
    for (int i = 0; i < count; ++i) {
      uint16_t* r = records + static_cast<long>(i) * kRecordWords;
      r[0] = read(REG_NEURON_CONTEXT);
      for (int k = 1; k <= kComponents; ++k) r[k] = read(REG_COMPONENT);
      r[257] = read(REG_INFLUENCE_FIELD);
      r[258] = read(REG_NEURON_ID);
      r[259] = read(REG_CATEGORY);
      if (r[259] == 0) return i + 1;
    }
    return count;
  }
  int done = 0;
  while (done < count) {
    if (pointer_ >= kNeurons) {
      // Past the last neuron every register reads 0xFFFF and nothing moves.
      std::fill_n(records + static_cast<long>(done) * kRecordWords,
                  static_cast<long>(count - done) * kRecordWords, uint16_t{0xFFFF});
      return count;
    }
    // A block of neurons, cut after the first free one.
    int n = std::min({kBlock, count - done, kNeurons - static_cast<int>(pointer_)});
    for (int j = 0; j < n; ++j)
      if (store_.category[pointer_ + j] == 0) {
        n = j + 1;
        break;
      }
    const int p = pointer_;
    uint16_t* block = records + static_cast<long>(done) * kRecordWords;
    if (store_.allNarrow()) {
      // The neuron-major copy holds every component whole.
      for (int j = 0; j < n; ++j) std::copy_n(store_.packed[p + j], kComponents, block + j * kRecordWords + 1);
    } else {
      for (int k = 0; k < kComponents; ++k)
        for (int j = 0; j < n; ++j) block[j * kRecordWords + 1 + k] = store_.stored(k, p + j);
    }
    for (int j = 0; j < n; ++j) {
      uint16_t* r = block + j * kRecordWords;
      const int m = p + j;
      if (m == store_.committed) std::copy_n(store_.ready, kComponents, r + 1);
      r[0] = store_.context[m];
      r[257] = store_.influenceField[m];
      r[258] = store_.identifier[m];
      r[259] = store_.category[m];
    }
    pointer_ = static_cast<uint16_t>(p + n);
    done += n;
    if (block[(n - 1) * kRecordWords + 259] == 0) return done;
  }
  return done;
}

int Engine::writeNeuronRecords(const uint16_t* records, int count) {
  if (!present() || !saveRestore() || index_ != 0 || registerPathOnly_) {
    for (int i = 0; i < count; ++i) {
      const uint16_t* r = records + static_cast<long>(i) * kRecordWords;
      write(REG_NEURON_CONTEXT, r[0]);
      for (int k = 1; k <= kComponents; ++k) write(REG_COMPONENT, r[k]);
      write(REG_INFLUENCE_FIELD, r[257]);
      write(REG_NEURON_ID, r[258]);  // has no effect
      write(REG_CATEGORY, r[259]);
      if (r[259] == 0) return i + 1;
    }
    return count;
  }
  // The number of records the sequence consumes: up to the first free one.
  int total = count;
  for (int i = 0; i < count; ++i)
    if (records[static_cast<long>(i) * kRecordWords + 259] == 0) {
      total = i + 1;
      break;
    }
  // Records beyond neuron 2047 change nothing.
  const int p = pointer_;
  const int stored = std::min(total, kNeurons - p);
  if (stored > 0) {
    store_.beginBulkWrite();
    for (int b = 0; b < stored; b += kBlock) {
      const int n = std::min(kBlock, stored - b);
      const uint16_t* block = records + static_cast<long>(b) * kRecordWords;
      for (int k = 0; k < kComponents; ++k)
        for (int j = 0; j < n; ++j) store_.bulkSetComponent(k, p + b + j, block[j * kRecordWords + 1 + k]);
    }
    for (int j = 0; j < stored; ++j) {
      const uint16_t* r = records + static_cast<long>(j) * kRecordWords;
      const int m = p + j;
      store_.context[m] = r[0];
      store_.influenceField[m] = r[257];
      store_.identifier[m] = static_cast<uint16_t>(m + 1);
      store_.category[m] = r[259];
    }
    store_.endBulkWrite();
    contextsChanged();
    pointer_ = static_cast<uint16_t>(p + stored);
  }
  index_ = 0;
  return total;
}

}  // namespace oculon::engine
