// The neuron engine: a register file over the neuron store.  Everything
// above it reads and writes numbered 16-bit registers, as a program drives a
// chip over a bus.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/firing_list.h"
#include "engine/kernels/kernel_set.h"
#include "engine/neuron_store.h"
#include "engine/pruning.h"
#include "oculon.h"

namespace oculon::engine {

// Vectors recognised together in one pass over the store.
inline constexpr int kBlockVectors = 4;

// What reading the status word and then `matches` times registers 3, 4 and
// 10 gives after a vector.
struct VectorResult {
  static constexpr int kMostMatches = 5;
  bool served;      // false: not recognised here (a component above 255)
  int compared;     // neurons whose distance was compared in full
  uint16_t status;  // STATUS_UNCERTAIN or STATUS_IDENTIFIED, or 0
  uint16_t distance[kMostMatches], category[kMostMatches], identifier[kMostMatches];
};

// What recognising blocks needs to know of the engine, fixed while no
// register is written.
struct BlockSetup {
  bool everyoneFires;  // nearest-neighbour mode
  bool maxNorm;
  bool allInContext;
  bool prune;        // distances only where lower bounds cannot rule a neuron out
  bool interleaved;  // the store's interleaved copy serves blocks: vectors that bounds prune poorly go there
  uint64_t inContext[kMostNeuronWords];  // unless allInContext: the neurons in context
};

// An engine of a chain of 1 to 31 chips answers as one chip of 2048 neurons
// a chip: every rule that names the chip's 2048 neurons names the chain's.
// Its state is zero (not present) until enable() and initialise(); its
// arrays live in storage the owner gives it.
class Engine {
 public:
  // The storage an engine of `chips` chips needs, 64-byte aligned.
  static constexpr size_t storageBytes(int chips) {
    return NeuronStore::bytesFor(chips * kChipNeurons) + FiringList::bytesFor(chips * kChipNeurons) +
           Pruning::bytesFor(chips * kChipNeurons);
  }
  // Lays the engine's arrays out in `storage` (zero-filled, storageBytes
  // long) for `chips` chips; the engine must be in its zero state.
  void attach(uint8_t* storage, int chips);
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
  // Reset and region defaults; the number of neurons, or 0 when the engine
  // is not present.
  uint16_t initialise();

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

  // Blocks of vectors recognised beside the register file, in one pass over
  // the store per block: for each vector what broadcasting its 256
  // components from index 0, reading the status word and taking `matches`
  // best matches (registers 3, 4, 10) would give, while the engine is left
  // as it was.  prepareBlocks() tells whether blocks can serve `vectors`
  // vectors now (the engine present, normal mode, no vector under way,
  // every stored component within 8 bits, and enough vectors to pay for
  // rearranging the store after a change) and readies the store for them.
  // Until the engine next changes, recogniseBlock() only reads it and may
  // run on several threads at once.
  // `scratch` holds blockScratchWords() words, one block's distances and
  // bounds, and `history` what bounds did for the thread's last vectors.
  // `probes`, a few of the vectors to come, tell whether lower bounds of
  // the distances pay.
  bool prepareBlocks(BlockSetup& setup, int vectors, const uint16_t* const* probes = nullptr, int probeCount = 0);
  size_t blockScratchWords() const {
    return blockDistanceWords() + 3 * static_cast<size_t>(neurons()) + kGroupNeurons + 2 * kListSlack;
  }
  void recogniseBlock(const BlockSetup& setup, const uint16_t* const* vectors, int count, int matches,
                      VectorResult* results, uint16_t* scratch, BoundsHistory& history) const;

  bool present() const { return present_ != 0; }
  // The kernels the engine runs: the widest the processor supports, unless
  // a test gives it others.
  const KernelSet& kernels() const { return *kernels_; }
  void setKernels(const KernelSet& kernels) { kernels_ = &kernels; }
  // Tests compare the whole-vector path of recognise() with the plain
  // register sequence it stands for, and the pruned paths with the plain
  // ones.
  void setRegisterPathOnly(bool on) { registerPathOnly_ = on; }
  void setPruning(bool on) { noPruning_ = !on; }
  // How many distances the last pruned recognition worked out, and of how
  // many neurons (0 and 0 after an unpruned one).
  int lastComputed() const { return lastComputed_; }
  int lastCandidates() const { return lastCompared_; }
  // The same for a whole batch.
  void noteCompared(long compared, long of) {
    lastComputed_ = static_cast<int>(std::min<long>(compared, INT32_MAX));
    lastCompared_ = static_cast<int>(std::min<long>(of, INT32_MAX));
  }
  uint16_t capacity() const { return capacity_; }
  void setCapacity(uint16_t c) { capacity_ = c; }

 private:
  bool saveRestore() const;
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
  // Whether every committed neuron is in context, so that passes need not
  // test it; kept until a context, the global context or the committed
  // prefix changes.
  bool allInContext() { return contextKnown_ ? allInContext_ : checkAllInContext(); }
  bool checkAllInContext();
  void contextsChanged() { contextKnown_ = false; }
  // Whether every committed neuron carries the same category word.
  bool categoriesAlike();

  // recognition.cpp
  // `whole`: the vector follows at once, all of it (not one register write
  // at a time).
  void startVector(bool whole);
  // The fired flags all 0, or 1 for the first `committed` neurons and 0
  // for the rest; firedOnes_ says when they are already so.
  void clearFired();
  void allFired(int committed);
  // Neuron n fires: it goes on the firing list in turn.  `disagree` turns
  // true when its category differs from the first entry's; a later neuron
  // that agrees again does not undo it.
  void fire(int n, bool& disagree) {
    store_.fired[n] = 1;
    firedOnes_ = -1;
    const uint16_t c = store_.category[n];
    if (firing_.count > 0) disagree |= c != firing_.category[0];
    firing_.append(store_.accumulator[n], c, store_.identifier[n]);
  }
  // The status a vector leaves when some neuron fired.
  void markFiring(bool disagree) {
    const uint16_t result = disagree ? STATUS_UNCERTAIN : STATUS_IDENTIFIED;
    status_ |= result;
    auxStatus_ |= result;
  }
  void broadcastComponent(uint16_t v);
  void broadcastLastComponent(uint16_t v);
  void accumulate(uint16_t v);
  void defer(uint16_t v);
  void flushPending();
  // Adds components first..first+count-1 of a vector to the accumulators.
  void accumulateVector(const uint16_t* values, int first, int count);
  // Sets the accumulators to the whole distances of an 8-bit vector of 256
  // components, when the store and the values allow; false when not.
  bool assignVector(const uint16_t* values, int n);
  // Stores them into the ready neuron, if there is one.
  void storeInReadyNeuron(const uint16_t* values, int first, int count);
  // `fresh`: a vector that started anew, whose fired flags are all 0 still.
  void evaluate(bool fresh);
  // pruned_recognition.cpp.  Does what accumulating a whole 8-bit vector
  // from index 0 and evaluating it do, working out only the distances that
  // decide something, when the store and the mode allow; false when it did
  // nothing.
  bool evaluateWithBounds(const uint16_t* values);
  // Works out the distances it left, where something is about to read or
  // change them.
  void settleBeforeWrite(uint16_t reg);
  void settleAll();
  void settleNeuron(int n);
  void settleList();
  void settleBelow(uint16_t limit);
  // Works out what learning's search for the nearest neuron in context
  // below `limit` reads.
  void settleNearest(uint16_t limit);
  void resolveList();
  // The read-out of register 4 in normal mode (`nearest`: register 3's
  // answer just before it).
  uint16_t takeBestMatch(uint16_t* nearest = nullptr);
  // The read-out of register 3 in normal mode.
  uint16_t smallestDistance();
  void dropPruned() { pruning_.lazy = pruning_.lazyList = false; }
  // Works out the listed neurons' distances into their accumulators and,
  // where lazy, their firing-list entries.
  void workOut(int count);
  // learning.cpp
  void learn(uint16_t category);
  // block_recognition.cpp
  size_t blockDistanceWords() const;
  // Lists in the scratch the neurons whose distances to the vector must be
  // compared in full to serve `matches` best matches; returns how many, or
  // -1 as soon as the bounds leave so many that comparing every neuron
  // costs less.
  int comparedWithBounds(const BlockSetup& setup, const uint16_t* values, const uint8_t* query, int matches,
                         uint16_t* scratch) const;
  void readOut(const BlockSetup& setup, const uint16_t* distance, int matches, VectorResult& result) const;

  const KernelSet* kernels_;
  NeuronStore store_;
  FiringList firing_;
  Pruning pruning_;
  uint16_t index_;    // component index, 0..255
  uint16_t pointer_;  // neuron pointer, 0 to the number of neurons
  uint16_t minField_;
  uint16_t maxField_;
  uint16_t globalContext_;
  uint16_t status_;
  uint16_t auxStatus_;
  VXRegion region_;  // registers 17 to 22; the reserved word stays 0
  uint16_t lastDistance_;
  uint16_t lastCategory_;
  uint16_t lastIdentifier_;
  uint16_t present_;
  uint16_t capacity_;
  // Components broadcast one register write at a time reach the
  // accumulators only when something could see them or change their
  // effect: the last component or any other register write.  Until then
  // they wait here, at their own indexes, from pendingStart_ on; the index
  // has not moved since but by them.  Entering save-and-restore mode (where
  // whole-neuron transfers run) is a register write, so none wait there.
  uint16_t pendingValues_[kComponents];
  uint16_t pendingStart_;
  uint16_t pendingCount_;
  bool registerPathOnly_;
  bool noPruning_;
  int lastComputed_;
  int lastCompared_;
  bool contextKnown_;
  bool allInContext_;
  // When 0 or more: fired flags 1 for the neurons before it and 0 after;
  // -1: some other pattern.
  int firedOnes_;
};

}  // namespace oculon::engine
