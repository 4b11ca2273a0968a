// Recognition on real stores, with lower bounds and without, side by side:
// one chip holding Fashion-MNIST training views, the 30-chip cascade holding
// all 60000 of them, and the demonstration road scanned against a full store
// learnt from it.  Each figure carries the share of neurons whose distance
// was compared in full ("compared").  Linked with the library's layers, not
// the shared object, to read that share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "bench/shared_data.h"
#include "library/current_engine.h"
#include "oculon.h"
#include "testing/real_data.h"

namespace {

using oculon::testing::FashionMnist;

const FashionMnist* fashion() {
  static const std::optional<FashionMnist> set = oculon::testing::loadFashionMnist();
  return set ? &*set : nullptr;
}

// An engine of its own, selected while a benchmark runs.
struct OwnEngine {
  OculonEngine* engine;
  explicit OwnEngine(int chips) : engine(NX_CreateEngine(static_cast<uint16_t>(chips))) {}
  ~OwnEngine() { NX_DestroyEngine(engine); }
  void select() const { NX_SelectEngine(engine); }
};

// The neurons of the selected engine, to be written into another.
std::vector<NeuronRecord> neurons() {
  std::vector<NeuronRecord> out(NX_Read(REG_COMMITTED));
  for (size_t n = 0; n < out.size(); ++n) NX_ReadNeuron(static_cast<uint16_t>(n), &out[n].context);
  return out;
}

void writeNeurons(const std::vector<NeuronRecord>& records) {
  for (size_t n = 0; n < records.size(); ++n) NX_WriteNeuron(static_cast<uint16_t>(n), &records[n].context);
}

// Stores the first `count` training views, one a neuron.
void storeViews(size_t count) {
  const FashionMnist& set = *fashion();
  NeuronRecord r{};
  for (size_t n = 0; n < count; ++n) {
    r.context = 1;
    std::copy_n(set.train.data() + n * 256, 256, r.components);
    r.influenceField = 0x4000;
    r.category = static_cast<uint16_t>(set.trainLabels[n] + 1);
    NX_WriteNeuron(static_cast<uint16_t>(n), &r.context);
  }
}

// Supervised passes over the training views, in batches, until the store is
// full or a pass commits nothing.
void learnSupervised(size_t views) {
  const FashionMnist& set = *fashion();
  std::vector<VectorRecord> records(views);
  for (size_t i = 0; i < views; ++i) {
    std::copy_n(set.train.data() + i * 256, 256, records[i].components);
    records[i].teachCategory = static_cast<uint16_t>(set.trainLabels[i] + 1);
  }
  LearnSettings settings{0, 0, 0, STRATEGY_SUPERVISED, 0, 0};
  NX_LearnVectors(reinterpret_cast<uint16_t*>(records.data()), static_cast<uint16_t>(views),
                  reinterpret_cast<uint16_t*>(&settings));
}

// Two engines holding the same neurons: one recognising with bounds, one
// without.
struct Pair {
  OwnEngine pruned, plain;
  int chips;
  Pair(int c, const std::vector<NeuronRecord>& records) : pruned(c), plain(c), chips(c) {
    for (const OwnEngine* e : {&pruned, &plain}) {
      e->select();
      NX_Init();
      writeNeurons(records);
    }
    plain.select();
    oculon::library::currentEngine().core.setPruning(false);
    NX_SelectEngine(nullptr);
  }
};

Pair& fashionPair(int chips, bool rbf) {
  static std::unique_ptr<Pair> pairs[2][2];
  std::unique_ptr<Pair>& p = pairs[chips > 1][rbf];
  if (!p) {
    OwnEngine builder(chips);
    builder.select();
    NX_Init();
    const size_t capacity = static_cast<size_t>(chips) * 2048;
    if (rbf) learnSupervised(std::min(fashion()->trainCount(), chips > 1 ? size_t{60000} : 3 * capacity));
    else storeViews(std::min(fashion()->trainCount(), capacity));
    p = std::make_unique<Pair>(chips, neurons());
    NX_SelectEngine(nullptr);
  }
  return *p;
}

// NX_RecoVector over the test views in turn.
void recogniseTestViews(benchmark::State& state, int chips) {
  if (fashion() == nullptr) {
    state.SkipWithError("dataset-fashion-mnist is not installed");
    return;
  }
  const bool rbf = state.range(0) != 0, plain = state.range(1) != 0;
  Pair& pair = fashionPair(chips, rbf);
  (plain ? pair.plain : pair.pruned).select();
  NX_Write(REG_STATUS, rbf ? 0 : STATUS_KNN);
  const FashionMnist& set = *fashion();
  size_t i = 0;
  double compared = 0, neurons = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NX_RecoVector(set.test.data() + (i % set.testCount()) * 256, 256));
    auto& e = oculon::library::currentEngine().core;
    compared += plain ? e.neurons() : e.lastComputed();
    neurons += plain ? e.neurons() : e.lastCandidates();
    ++i;
  }
  // The share in the label, which every output format carries.
  state.SetLabel("compared " + std::to_string(neurons > 0 ? compared / neurons : 0) + " of " +
                 std::to_string(NX_Read(REG_COMMITTED)) + " neurons");
  NX_SelectEngine(nullptr);
}

// Arguments: radial-basis mode (1) or nearest-neighbour (0), plain path (1)
// or with bounds (0).
void BM_FashionOneChip(benchmark::State& state) { recogniseTestViews(state, 1); }
BENCHMARK(BM_FashionOneChip)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"rbf", "plain"});

void BM_FashionCascade30(benchmark::State& state) { recogniseTestViews(state, 30); }
BENCHMARK(BM_FashionCascade30)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"rbf", "plain"})
    ->Unit(benchmark::kMicrosecond);

// NX_RecoVectors over the 10000 test views against the cascade, on one
// thread; the time per vector is the figure.
void BM_FashionCascade30Batch(benchmark::State& state) {
  if (fashion() == nullptr) {
    state.SkipWithError("dataset-fashion-mnist is not installed");
    return;
  }
  const oculon::bench::ThreadLimit threads(1);
  const bool rbf = state.range(0) != 0, plain = state.range(1) != 0;
  Pair& pair = fashionPair(30, rbf);
  (plain ? pair.plain : pair.pruned).select();
  NX_Write(REG_STATUS, rbf ? 0 : STATUS_KNN);
  const FashionMnist& set = *fashion();
  std::vector<VectorRecord> records(set.testCount());
  for (size_t i = 0; i < records.size(); ++i) std::copy_n(set.test.data() + i * 256, 256, records[i].components);
  std::vector<uint8_t> summary(RECO_SUMMARY_BYTES, 0);
  summary[RECO_SUMMARY_MATCHES] = 1;
  for (auto _ : state)
    benchmark::DoNotOptimize(NX_RecoVectors(reinterpret_cast<uint16_t*>(records.data()),
                                            static_cast<uint16_t>(records.size()), summary.data()));
  auto& e = oculon::library::currentEngine().core;
  const double share = plain ? 1.0 : static_cast<double>(e.lastComputed()) / std::max(1, e.lastCandidates());
  state.SetLabel("compared " + std::to_string(share) + " of " + std::to_string(NX_Read(REG_COMMITTED)) + " neurons");
  NX_SelectEngine(nullptr);
}
BENCHMARK(BM_FashionCascade30Batch)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"rbf", "plain"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The demonstration road against a full store that region learning made
// from it: its left half taught as category 1 and its right half as 2, in
// steps of 8, maximum field 4000.  The scan: 48 x 48 regions of 3 x 3
// blocks in steps of 4 over the whole picture, on one thread.
struct RoadStore {
  VXImage road{};
  std::vector<NeuronRecord> records;
  RoadStore() {
    if (JPEGFileToVX(OCULON_DEMO_ROAD, &road) == 1) return;
    NX_Init();
    oculon::testing::teachRoadHalves(road);
    records = neurons();
    VX_Close();
  }
  ~RoadStore() { VX_ReleaseImage(&road); }
};

void BM_DemoRoadScan(benchmark::State& state) {
  const oculon::bench::ThreadLimit threads(1);
  static RoadStore store;
  if (store.road.pixels == nullptr) {
    state.SkipWithError("the demonstration road is not built");
    return;
  }
  static Pair pair(1, store.records);
  const bool plain = state.range(0) != 0;
  (plain ? pair.plain : pair.pruned).select();
  NX_Write(REG_STATUS, 0);
  VXRegion region{0, 0, 0, 48, 48, 3, 3};
  std::vector<uint8_t> summary(RECO_SUMMARY_BYTES, 0);
  summary[RECO_SUMMARY_MATCHES] = 1;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        VX_RecoRegion(&store.road, &region, 0, 0, store.road.width, store.road.height, 4, 4, summary.data()));
  auto& e = oculon::library::currentEngine().core;
  const double share = plain ? 1.0 : static_cast<double>(e.lastComputed()) / std::max(1, e.lastCandidates());
  state.SetLabel("compared " + std::to_string(share) + " of " + std::to_string(NX_Read(REG_COMMITTED)) + " neurons");
  VX_Close();
  NX_SelectEngine(nullptr);
}
BENCHMARK(BM_DemoRoadScan)->Arg(0)->Arg(1)->ArgName("plain")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// Two engines of a full random store each, and 10000 random records for
// each: recognised one after the other on one thread, or each on a thread
// of its own at the same time.  The library's own splitting of a call is
// off (OCULON_THREADS=1), so that the threads are the benchmark's.
struct TwoStores {
  OwnEngine engines[2] = {OwnEngine(1), OwnEngine(1)};
  std::vector<VectorRecord> records[2];
  TwoStores() {
    const auto prototypes = oculon::bench::prototypes(2048);
    for (int e = 0; e < 2; ++e) {
      engines[e].select();
      NX_Init();
      NeuronRecord r{};
      for (int n = 0; n < 2048; ++n) {
        r.context = 1;
        std::copy_n(prototypes.data() + static_cast<size_t>(n) * 256, 256, r.components);
        r.influenceField = 0x4000;
        r.category = static_cast<uint16_t>(1 + n % 100);
        NX_WriteNeuron(static_cast<uint16_t>(n), &r.context);
      }
      const auto queries = oculon::bench::queries(10000);
      records[e].resize(10000);
      for (size_t i = 0; i < 10000; ++i) std::copy_n(queries.data() + i * 256, 256, records[e][i].components);
    }
    NX_SelectEngine(nullptr);
  }
  void recognise(int e) {
    engines[e].select();
    std::vector<uint8_t> summary(RECO_SUMMARY_BYTES, 0);
    summary[RECO_SUMMARY_MATCHES] = 5;
    benchmark::DoNotOptimize(NX_RecoVectors(reinterpret_cast<uint16_t*>(records[e].data()), 10000, summary.data()));
    NX_SelectEngine(nullptr);
  }
};

void BM_BatchesOnOneThread(benchmark::State& state) {
  const oculon::bench::ThreadLimit threads(1);
  static TwoStores stores;
  for (auto _ : state) {
    stores.recognise(0);
    stores.recognise(1);
  }
}
BENCHMARK(BM_BatchesOnOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BatchesOnTwoThreadsTwoEngines(benchmark::State& state) {
  const oculon::bench::ThreadLimit threads(1);
  static TwoStores stores;
  for (auto _ : state) {
    std::thread other([] { stores.recognise(1); });
    stores.recognise(0);
    other.join();
  }
}
BENCHMARK(BM_BatchesOnTwoThreadsTwoEngines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
