// Recognition on real stores through the public interface and the process
// engine only, so that scripts/bench.sh runs the same program against the
// library before lower bounds (an older liboculon.so.1) and against this
// one: Fashion-MNIST block averages in one chip, and the demonstration road
// scanned against a full store that region learning made from it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/shared_data.h"
#include "oculon.h"
#include "testing/real_data.h"

namespace {

using oculon::testing::FashionMnist;

const FashionMnist* fashion() {
  static const std::optional<FashionMnist> set = oculon::testing::loadFashionMnist();
  return set ? &*set : nullptr;
}

// One chip holding the first 2048 training views (nearest-neighbour mode),
// or what supervised learning of the training views makes of it until it is
// full (radial-basis mode).
void BM_FashionOneChip(benchmark::State& state) {
  if (fashion() == nullptr) {
    state.SkipWithError("dataset-fashion-mnist is not installed");
    return;
  }
  const FashionMnist& set = *fashion();
  const bool rbf = state.range(0) != 0;
  NX_Init();
  if (rbf) {
    std::vector<VectorRecord> records(3 * 2048);
    for (size_t i = 0; i < records.size(); ++i) {
      std::copy_n(set.train.data() + i * 256, 256, records[i].components);
      records[i].teachCategory = static_cast<uint16_t>(set.trainLabels[i] + 1);
    }
    LearnSettings settings{0, 0, 0, STRATEGY_SUPERVISED, 0, 0};
    NX_LearnVectors(reinterpret_cast<uint16_t*>(records.data()), static_cast<uint16_t>(records.size()),
                    reinterpret_cast<uint16_t*>(&settings));
  } else {
    NeuronRecord r{};
    for (int n = 0; n < 2048; ++n) {
      r.context = 1;
      std::copy_n(set.train.data() + n * 256, 256, r.components);
      r.influenceField = 0x4000;
      r.category = static_cast<uint16_t>(set.trainLabels[n] + 1);
      NX_WriteNeuron(static_cast<uint16_t>(n), &r.context);
    }
  }
  NX_Write(REG_STATUS, rbf ? 0 : STATUS_KNN);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(NX_RecoVector(set.test.data() + (i++ % set.testCount()) * 256, 256));
  // A label, not a counter: the CSV report wants the same counters in every run.
  state.SetLabel(std::to_string(NX_Read(REG_COMMITTED)) + " neurons");
}
BENCHMARK(BM_FashionOneChip)->Arg(0)->Arg(1)->ArgName("rbf");

// The left half of the demonstration road taught as category 1 and the
// right half as 2, steps of 8, maximum field 4000 (which fills the chip);
// then the whole road scanned with 48 x 48 regions of 3 x 3 blocks in steps
// of 4, on one thread.
void BM_RoadScanOfItsRegionStore(benchmark::State& state) {
  const oculon::bench::ThreadLimit threads(1);
  VXImage road{};
  if (JPEGFileToVX(OCULON_DEMO_ROAD, &road) == 1) {
    state.SkipWithError("the demonstration road is not built");
    return;
  }
  NX_Init();
  oculon::testing::teachRoadHalves(road);
  VXRegion region{0, 0, 0, 48, 48, 3, 3};
  NX_Write(REG_STATUS, 0);
  std::vector<uint8_t> summary(RECO_SUMMARY_BYTES, 0);
  summary[RECO_SUMMARY_MATCHES] = 1;
  for (auto _ : state)
    benchmark::DoNotOptimize(VX_RecoRegion(&road, &region, 0, 0, road.width, road.height, 4, 4, summary.data()));
  // A label, not a counter: the CSV report wants the same counters in every run.
  state.SetLabel(std::to_string(NX_Read(REG_COMMITTED)) + " neurons");
  VX_Close();
  VX_ReleaseImage(&road);
}
BENCHMARK(BM_RoadScanOfItsRegionStore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
