// Every way of computing the same thing must give the same registers,
// firing lists and learning results: the whole-vector path against the
// register sequence, whole-neuron transfers against their register
// sequences, and every compiled kernel against the plain one.
#include <algorithm>
#include <iterator>
#include <random>
#include <string>

#include "engine/engine_test_support.h"
#include "engine/kernels/kernel_set.h"

namespace oculon::engine::testing {
namespace {

class PathsTest : public EngineTest {
 protected:
  // A random mix of recognitions, lessons, mode and context changes, direct
  // neuron writes and read-outs; returns everything the engine answered.
  std::vector<uint16_t> runWorkload(uint32_t seed, int steps, bool registerPathOnly = false, bool pruning = true,
                                    int prefill = 0, const KernelSet& kernels = widestKernelSet()) {
    fresh();
    Engine& en = e;
    en.setKernels(kernels);
    en.setRegisterPathOnly(registerPathOnly);
    en.setPruning(pruning);
    init();
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % n); };
    std::vector<uint16_t> trace;
    // A few prototypes make nearby vectors, so that neurons fire and shrink.
    std::vector<Vector> bases(6, Vector(kComponents));
    for (auto& b : bases)
      for (auto& c : b) c = static_cast<uint16_t>(pick(256));
    // A store of many neurons near the prototypes, which bounds prune.
    for (int n = 0; n < prefill; ++n) {
      Vector v = bases[pick(6)];
      for (auto& c : v) c = static_cast<uint16_t>(std::clamp(c + pick(41) - 20, 0, 255));
      writeNeuron(n, v, static_cast<uint16_t>(1 + pick(8)), static_cast<uint16_t>(pick(4000)), pick(20) == 0 ? 2 : 1);
    }
    for (int step = 0; step < steps; ++step) {
      const int op = pick(100);
      if (op < 45) {
        Vector v = bases[pick(6)];
        for (auto& c : v) c = static_cast<uint16_t>(std::clamp(c + pick(7) - 3, 0, 255));
        // Now and then a component beyond 8 bits, or one that wraps.
        if (pick(60) == 0) v[pick(256)] = static_cast<uint16_t>(rng());
        if (pick(60) == 0) v[pick(256)] = static_cast<uint16_t>(v[0] - 300);
        const int count = pick(10) == 0 ? pick(260) : 256;
        trace.push_back(en.recognise(v.data(), static_cast<uint16_t>(count)));
        if (pick(2) == 0) en.write(REG_CATEGORY, static_cast<uint16_t>(1 + pick(8)));
      } else if (op < 55) {
        en.write(REG_CATEGORY, pick(10) == 0 ? 0 : static_cast<uint16_t>(1 + pick(8)));
      } else if (op < 62) {
        const uint16_t contexts[] = {0, 1, 2, 0x81, 0x80};
        en.write(REG_GLOBAL_CONTEXT, contexts[pick(5)]);
      } else if (op < 68) {
        const uint16_t statuses[] = {0, STATUS_KNN, 0, STATUS_SAVE_RESTORE};
        en.write(REG_STATUS, statuses[pick(4)]);
      } else if (op < 72) {
        en.write(REG_MIN_INFLUENCE_FIELD, static_cast<uint16_t>(pick(600)));
        en.write(REG_MAX_INFLUENCE_FIELD, static_cast<uint16_t>(pick(2) ? 0x4000 : pick(3000)));
      } else if (op < 75) {
        writeNeuron(pick(40), bases[pick(6)], static_cast<uint16_t>(pick(5)), static_cast<uint16_t>(pick(5000)),
                    static_cast<uint16_t>(pick(3)));
      } else if (op < 77) {
        en.write(REG_DISTANCE, static_cast<uint16_t>(pick(300)));
      } else if (op < 80) {
        en.write(REG_COMMITTED, 0);
      } else if (op < 86) {
        // Whole-neuron transfers from a pointer near the start or the end.
        const uint16_t status = en.read(REG_STATUS);
        en.write(REG_STATUS, STATUS_SAVE_RESTORE);
        en.write(REG_RESET_POINTER, 0);
        const int start = pick(3) ? pick(40) : 2040 + pick(9);
        for (int i = 0; i < start; ++i) en.read(REG_CATEGORY);
        const int count = 1 + pick(12);
        std::vector<NeuronRecord> records(count);
        if (pick(2)) {
          trace.push_back(static_cast<uint16_t>(en.readNeuronRecords(records.data(), count)));
          for (const NeuronRecord& r : records) {
            trace.insert(trace.end(), {r.context, r.influenceField, r.identifier, r.category});
            trace.insert(trace.end(), std::begin(r.components), std::end(r.components));
          }
        } else {
          for (NeuronRecord& r : records) {
            r.context = static_cast<uint16_t>(pick(3));
            const Vector& b = bases[pick(6)];
            std::copy(b.begin(), b.end(), r.components);
            r.influenceField = static_cast<uint16_t>(pick(5000));
            r.identifier = static_cast<uint16_t>(rng());
            r.category = pick(6) == 0 ? 0 : static_cast<uint16_t>(1 + pick(8));
          }
          trace.push_back(static_cast<uint16_t>(en.writeNeuronRecords(records.data(), count)));
        }
        for (uint16_t reg : {REG_COMPONENT, REG_NEURON_CONTEXT}) trace.push_back(en.read(reg));
        en.write(REG_STATUS, status);
      } else if (op < 91) {
        // Components one register write at a time, left for whatever the
        // next step does (a context change, a neuron write, a lesson...) or
        // closed by the last component; some wrap past index 255.
        const Vector& b = bases[pick(6)];
        const int count = 1 + pick(300);
        for (int i = 0; i < count; ++i)
          en.write(REG_COMPONENT, pick(40) ? b[i % kComponents] : static_cast<uint16_t>(rng()));
        if (pick(2)) en.write(REG_LAST_COMPONENT, b[0]);
      } else {
        for (uint16_t reg : {REG_DISTANCE, REG_CATEGORY, REG_NEURON_ID}) trace.push_back(en.read(reg));
      }
      for (uint16_t reg : {REG_STATUS, REG_AUX_STATUS, REG_COMMITTED, REG_LAST_DISTANCE, REG_LAST_CATEGORY,
                           REG_NEURON_ID, REG_DISTANCE})
        trace.push_back(en.read(reg));
    }
    const int dump = std::min<int>(committed() + 2, kNeurons);
    en.write(REG_STATUS, 0);
    for (int n = 0; n < dump; ++n) {
      NeuronContent c = readNeuron(n);
      trace.insert(trace.end(), {c.context, c.field, c.identifier, c.category});
      trace.insert(trace.end(), c.components.begin(), c.components.end());
    }
    return trace;
  }
};

TEST_F(PathsTest, WholeVectorPathMatchesTheRegisterSequence) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    const std::vector<uint16_t> fast = runWorkload(seed, 400);
    const std::vector<uint16_t> registers = runWorkload(seed, 400, true);
    ASSERT_EQ(fast, registers) << "seed " << seed;
  }
}

TEST_F(PathsTest, RecognitionWithBoundsLeavesWhatThePlainPathLeaves) {
  // Stores of 300 neurons near six prototypes: the bounds prune most of
  // them, in both modes and norms, with contexts, lessons, read-outs and
  // neuron writes between the vectors.
  for (uint32_t seed : {11u, 12u, 13u, 14u}) {
    const std::vector<uint16_t> pruned = runWorkload(seed, 500, false, true, 300);
    const std::vector<uint16_t> plain = runWorkload(seed, 500, false, false, 300);
    const auto at = std::mismatch(pruned.begin(), pruned.end(), plain.begin(), plain.end());
    ASSERT_EQ(pruned, plain) << "seed " << seed << ", first difference at trace word " << (at.first - pruned.begin());
  }
}

TEST_F(PathsTest, EveryKernelGivesTheSameResults) {
  const auto kernels = runnableKernelSets();
  const KernelSet& plainKernels = *kernels.back();  // the plain C++ one
  const std::vector<uint16_t> plain = runWorkload(7, 600, false, true, 0, plainKernels);
  const std::vector<uint16_t> plainRegisters = runWorkload(8, 400, true, true, 0, plainKernels);
  const std::vector<uint16_t> plainPruned = runWorkload(9, 400, false, true, 300, plainKernels);
  for (const KernelSet* k : kernels) {
    EXPECT_EQ(runWorkload(7, 600, false, true, 0, *k), plain) << k->name;
    EXPECT_EQ(runWorkload(8, 400, true, true, 0, *k), plainRegisters) << k->name << ", register path";
    EXPECT_EQ(runWorkload(9, 400, false, true, 300, *k), plainPruned) << k->name << ", with bounds";
  }
}

}  // namespace
}  // namespace oculon::engine::testing
