// The neuron engine: a register file over the neuron store.  Everything
// above it reads and writes numbered 16-bit registers, as a program drives a
// chip over a bus; whole-vector recognition, whole-neuron transfers and
// blocks of vectors are shortcuts that leave exactly what those register
// sequences leave.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "engine/block_recognition.h"
#include "engine/kernels/kernel_set.h"
#include "engine/neuron_store.h"
#include "engine/pending_broadcast.h"
#include "engine/recognition.h"
#include "engine/storage_layout.h"
#include "engine/vector_mode.h"
#include "oculon.h"

namespace oculon::engine {

// An engine of a chain of 1 to 31 chips answers as one chip of 2048 neurons
// a chip: every rule that names the chip's 2048 neurons names the chain's.
// Its registers are zero (not present) until enable() and initialise().
class Engine {
 public:
  // The storage an engine of `chips` chips needs, 64-byte aligned.
  static constexpr size_t storageBytes(int chips) {
    StorageLayout layout;
    NeuronStore store;
    Recognition recognition(store);
    store.layOut(layout, chips * kChipNeurons);
    recognition.layOut(layout, chips * kChipNeurons);
    return layout.used();
  }
  // An engine of `chips` chips whose arrays live in `storage`:
  // storageBytes(chips) bytes, 64-byte aligned and zero-filled, which the
  // owner keeps for the engine's life.
  Engine(uint8_t* storage, int chips);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  int chips() const { return store_.neurons / kChipNeurons; }
  int neurons() const { return store_.neurons; }

  // Read and write a register.  A write returns 0 for register 12 once the
  // engine is present, the number of neurons otherwise; before enable()
  // writes change nothing.
  uint16_t read(uint16_t reg);
  int32_t write(uint16_t reg, uint16_t value);
  // Exactly what `count` reads of register 4 do (in save-and-restore mode:
  // step the neuron pointer, which stops past the last neuron).
  void stepPointer(int count);

  void enable() { present_ = 1; }
  bool present() const { return present_ != 0; }
  // Reset and region defaults; the number of neurons, or 0 when the engine
  // is not present.
  uint16_t initialise();
  uint16_t capacity() const { return capacity_; }
  void setCapacity(uint16_t c) { capacity_ = c; }

  // Broadcasts min(count, 256) values (the last through register 2), then
  // stores the smallest distance and the best match in registers 29 and 30
  // and returns the best match's category word.
  uint16_t recognise(const uint16_t* values, uint16_t count);
  // Exactly what writing register 1 with values[0..n-2] and register 2 with
  // values[n-1] does (1 <= n <= 256), without the read-out.
  void broadcastVector(const uint16_t* values, int n);

  // Whole-neuron transfers in save-and-restore mode: exactly what the
  // register sequence 0, 1 (256 times), 5, 10, 4 does for each neuron from
  // the pointer on.  They stop after `count` records or after the first
  // record whose category word is 0, and return the number of records
  // transferred.
  int readNeuronRecords(NeuronRecord* records, int count);
  int writeNeuronRecords(const NeuronRecord* records, int count);

  // Blocks of vectors (BlockRecognition) for `vectors` vectors, when they
  // can serve now: the engine present, normal mode, no vector under way,
  // every stored component within 8 bits, and enough vectors to pay for
  // rearranging the store after a change.  `probes`, a few of the vectors
  // to come, tell whether lower bounds of the distances pay.  Valid until a
  // register is next written.
  std::optional<BlockRecognition> prepareBlocks(int vectors, const uint16_t* const* probes = nullptr,
                                                int probeCount = 0);

  // The kernels the engine runs: the widest the processor supports, unless
  // a test gives it others.
  const KernelSet& kernels() const { return recognition_.kernels(); }
  void setKernels(const KernelSet& kernels) { recognition_.setKernels(kernels); }
  // Tests compare the whole-vector path of recognise() with the plain
  // register sequence it stands for, and the paths with lower bounds with
  // the plain ones.
  void setRegisterPathOnly(bool on) { registerPathOnly_ = on; }
  void setPruning(bool on) { recognition_.bounds().setEnabled(on); }
  // How many distances the last recognition with bounds worked out, and of
  // how many neurons; noteCompared() sets the same for a whole batch.
  int lastComputed() { return recognition_.bounds().lastComputed(); }
  int lastCandidates() { return recognition_.bounds().lastCandidates(); }
  void noteCompared(long compared, long of) {
    recognition_.bounds().noteCompared(static_cast<int>(std::min<long>(compared, INT32_MAX)),
                                       static_cast<int>(std::min<long>(of, INT32_MAX)));
  }

 private:
  bool saveRestore() const { return (status_ & STATUS_SAVE_RESTORE) != 0; }
  VectorMode mode() const { return VectorMode{(status_ & STATUS_KNN) != 0, globalContext_}; }
  uint16_t readSaveRestore(uint16_t reg);
  void writeNeuronRegister(uint16_t reg, uint16_t value);
  void reset();
  void regionDefaults();
  void advanceIndex() { index_ = static_cast<uint16_t>((index_ + 1) & 0xFF); }
  // After every access but a pointer reset the pointer stops just past the
  // last neuron.
  void clampPointer() {
    if (pointer_ > neurons()) pointer_ = static_cast<uint16_t>(neurons());
  }
  // Works out the distances left waiting that the write of `reg` is about
  // to read or change.
  void settleBeforeWrite(uint16_t reg);
  void broadcastComponent(uint16_t v);
  void broadcastLastComponent(uint16_t v);
  // The components waiting go to the accumulators.
  void flushPending();
  // The status bits a vector leaves, in the status word and its copy.
  void setResult(uint16_t bits) {
    status_ = static_cast<uint16_t>((status_ & ~kResultBits) | bits);
    auxStatus_ = static_cast<uint16_t>((auxStatus_ & ~kResultBits) | bits);
  }
  uint16_t takeBestMatch(uint16_t* nearest = nullptr) {
    return recognition_.bounds().takeBestMatch(lastIdentifier_, nearest);
  }

  NeuronStore store_;
  Recognition recognition_{store_};
  PendingBroadcast pending_;
  uint16_t index_ = 0;    // component index, 0..255
  uint16_t pointer_ = 0;  // neuron pointer, 0 to the number of neurons
  uint16_t minField_ = 0;
  uint16_t maxField_ = 0;
  uint16_t globalContext_ = 0;
  uint16_t status_ = 0;
  uint16_t auxStatus_ = 0;
  VXRegion region_{};  // registers 17 to 22; the reserved word stays 0
  uint16_t lastDistance_ = 0;
  uint16_t lastCategory_ = 0;
  uint16_t lastIdentifier_ = 0;
  uint16_t present_ = 0;
  uint16_t capacity_ = 0;
  bool registerPathOnly_ = false;
};

}  // namespace oculon::engine
