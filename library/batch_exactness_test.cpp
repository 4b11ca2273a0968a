// NX_RecoVectors against its definition: each record broadcast through
// registers 1 and 2, then the status word and K times registers 3, 4 and 10
// read.  Both runs start from the same fresh library; every record word and
// everything observable of the engine afterwards must agree.
#include <cstring>
#include <random>

#include "engine/kernels/kernel_set.h"
#include "library/library_test_support.h"

namespace oculon::library::testing {
namespace {

struct Scenario {
  const char* name;
  uint16_t globalContext = 1;
  uint16_t status = 0;
  int neurons = 300;
  bool neuronContexts = false;  // neurons of contexts 1, 2 and 0x81
  bool wideNeuron = false;      // a stored component above 255
  bool oddCategories = false;   // category words 0xFFFF and degenerate ones
  bool gap = false;             // committed neurons behind a free one
  bool vectorUnderWay = false;  // components written before the call
  int wideVectorEvery = 0;      // every n-th record has a component above 255
  int count = 37;
  // Random neurons with wide fields, and records that are dark (which lower
  // bounds show no neuron fires for) or grey (for which nearly all fire).
  bool darkAndGrey = false;
};

class BatchExactnessTest : public LibraryTest {
 protected:
  const engine::KernelSet* kernels = &engine::widestKernelSet();
  std::vector<std::vector<uint16_t>> prototypes;

  // A store of neurons near a few bases, so that records fire some of them,
  // at equal distances too.
  void setUp(const Scenario& s, std::mt19937& rng) {
    resetToLoadState();
    currentEngine().core.setKernels(*kernels);
    NX_Init();
    auto pick = [&](int n) { return static_cast<int>(rng() % n); };
    NX_Write(REG_GLOBAL_CONTEXT, s.globalContext);
    for (int n = 0; n < s.neurons; ++n) {
      NeuronRecord r = neuron(static_cast<uint16_t>(1 + pick(6)), 0, static_cast<uint16_t>(200 + pick(2000)));
      const auto& base = prototypes[pick(static_cast<int>(prototypes.size()))];
      for (int k = 0; k < 256; ++k) r.components[k] = static_cast<uint16_t>(std::clamp(base[k] + pick(5) - 2, 0, 255));
      if (s.neuronContexts) {
        const uint16_t contexts[] = {1, 2, 0x81};
        r.context = contexts[pick(3)];
      }
      if (s.oddCategories && pick(10) == 0)
        r.category = pick(2) ? 0xFFFF : static_cast<uint16_t>(0x8000 | (1 + pick(6)));
      if (s.wideNeuron && n == s.neurons / 2) r.components[pick(256)] = 300;
      if (s.darkAndGrey) {
        for (auto& c : r.components) c = static_cast<uint16_t>(pick(256));
        r.influenceField = static_cast<uint16_t>(17000 + pick(2000));
      }
      const int index = s.gap && n >= s.neurons / 3 ? n + 1 : n;
      NX_WriteNeuron(static_cast<uint16_t>(index), words(r));
    }
    NX_Write(REG_STATUS, s.status);
    if (s.vectorUnderWay)
      for (int k = 0; k < 10; ++k) NX_Write(REG_COMPONENT, static_cast<uint16_t>(pick(256)));
  }

  std::vector<VectorRecord> records(const Scenario& s, std::mt19937& rng) {
    auto pick = [&](int n) { return static_cast<int>(rng() % n); };
    std::vector<VectorRecord> v(static_cast<size_t>(s.count));
    for (size_t i = 0; i < v.size(); ++i) {
      const auto& base = prototypes[pick(static_cast<int>(prototypes.size()))];
      for (int k = 0; k < 256; ++k)
        v[i].components[k] = static_cast<uint16_t>(std::clamp(base[k] + pick(9) - 4, 0, 255));
      if (s.darkAndGrey)
        for (auto& c : v[i].components) c = static_cast<uint16_t>(i % 2 == 0 ? pick(20) : 118 + pick(20));
      if (pick(4) == 0 && i > 0) v[i] = v[i - 1];  // equal distances again
      if (s.wideVectorEvery != 0 && i % s.wideVectorEvery == 1)
        v[i].components[pick(256)] = static_cast<uint16_t>(256 + pick(60000));
      for (auto& w : v[i].distances) w = 0x5A5A;
      v[i].left = static_cast<uint16_t>(i);
    }
    return v;
  }

  // Runs a scenario with K matches twice from the same fresh library: once
  // through NX_RecoVectors, once through the register sequence.
  void check(const Scenario& s, uint16_t matches, const char* kernelName) {
    std::mt19937 rng(matches * 31 + s.count);
    prototypes.assign(4, std::vector<uint16_t>(256));
    for (auto& p : prototypes)
      for (auto& c : p) c = static_cast<uint16_t>(rng() % 256);
    const uint32_t seed = rng();

    std::mt19937 first(seed);
    setUp(s, first);
    auto batch = records(s, first);
    std::vector<uint8_t> summary(RECO_SUMMARY_BYTES, 0);
    summary[RECO_SUMMARY_MATCHES] = static_cast<uint8_t>(matches);
    NX_RecoVectors(words(batch), static_cast<uint16_t>(batch.size()), summary.data());
    const auto batchState = observeEngine();

    std::mt19937 second(seed);
    setUp(s, second);
    auto expected = records(s, second);
    for (VectorRecord& r : expected) {
      for (int k = 0; k < 255; ++k) NX_Write(REG_COMPONENT, r.components[k]);
      NX_Write(REG_LAST_COMPONENT, r.components[255]);
      const uint16_t status = NX_Read(REG_STATUS);
      r.status = (status & STATUS_UNCERTAIN) ? 2 : (status & STATUS_IDENTIFIED) ? 1 : 0;
      for (int j = 0; j < matches; ++j) {
        r.distances[j] = NX_Read(REG_DISTANCE);
        r.categories[j] = NX_Read(REG_CATEGORY);
        r.identifiers[j] = NX_Read(REG_NEURON_ID);
      }
    }
    const auto sequenceState = observeEngine();
    for (size_t i = 0; i < batch.size(); ++i)
      ASSERT_EQ(0, std::memcmp(&batch[i], &expected[i], sizeof(VectorRecord)))
          << s.name << ", K " << matches << ", " << kernelName << ", record " << i << ": status " << batch[i].status
          << " vs " << expected[i].status << ", first match " << batch[i].distances[0] << "/" << batch[i].categories[0]
          << "/" << batch[i].identifiers[0] << " vs " << expected[i].distances[0] << "/" << expected[i].categories[0]
          << "/" << expected[i].identifiers[0];
    ASSERT_EQ(batchState, sequenceState) << s.name << ", K " << matches << ", " << kernelName;
  }
};

TEST_F(BatchExactnessTest, RecordsAndEngineStateMatchTheRegisterSequence) {
  const Scenario scenarios[] = {
      {"sum norm"},
      {"largest difference", 0x81, 0, 300, true},
      {"nearest neighbour", 1, STATUS_KNN},
      {"nearest neighbour, contexts", 2, STATUS_KNN, 200, true},
      {"global context 0", 0, 0, 300, true},
      {"odd category words", 1, 0, 300, false, false, true},
      {"gap", 1, 0, 300, false, false, false, true},
      {"wide neuron", 1, 0, 300, false, true},
      {"wide vectors", 1, 0, 300, false, false, false, false, false, 3},
      {"vector under way", 1, 0, 300, false, false, false, false, true},
      {"save-and-restore mode", 1, STATUS_SAVE_RESTORE, 40},
      {"full store", 1, 0, 2048, false, false, false, false, false, 0, 80},
      {"one neuron, one record", 1, 0, 1, false, false, false, false, false, 0, 1},
      {"many records", 1, 0, 500, false, false, false, false, false, 0, 700},
      {"bounds serve some records, not others", 1, 0, 2048, false, false, false, false, false, 0, 400, true},
      {"bounds serve some records, not others, nearest neighbour", 1, STATUS_KNN, 2048, false, false, false, false,
       false, 0, 400, true},
  };
  // Every compiled kernel; the widest, which the library uses here, with
  // every number of matches.
  for (const engine::KernelSet* set : engine::runnableKernelSets()) {
    kernels = set;
    const bool widest = set == &engine::widestKernelSet();
    for (const Scenario& s : scenarios)
      for (uint16_t matches : {0, 1, 3, 5})
        if (widest || matches == 1 || matches == 5) {
          check(s, matches, set->name);
          if (HasFatalFailure()) return;
        }
  }
}

}  // namespace
}  // namespace oculon::library::testing
