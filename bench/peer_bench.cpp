// The same search as Oculon's full-store recognition, done by peers on the
// same data: a general nearest-neighbour library (FAISS, exact L1 search,
// one thread: one query at a time, and 10000 in one batch) and a plain
// scalar loop.
#include <benchmark/benchmark.h>
#include <faiss/IndexFlat.h>
#include <omp.h>

#include <random>
#include <vector>

#include "bench/shared_data.h"
#include "testing/real_data.h"

namespace {

void BM_FaissFlatL1(benchmark::State& state) {
  omp_set_num_threads(1);
  const int n = static_cast<int>(state.range(0));
  const auto prototypes = oculon::bench::prototypes(n);
  const auto query = oculon::bench::query();
  std::vector<float> data(prototypes.begin(), prototypes.end());
  std::vector<float> q(query.begin(), query.end());
  faiss::IndexFlat index(256, faiss::METRIC_L1);
  index.add(n, data.data());
  float distance;
  faiss::Index::idx_t label;
  for (auto _ : state) {
    index.search(1, q.data(), 1, &distance, &label);
    benchmark::DoNotOptimize(label);
  }
}
BENCHMARK(BM_FaissFlatL1)->Arg(2048);

// The 10000 vectors of BM_RecoVectors10000 searched in one batch for their
// five nearest prototypes, as NX_RecoVectors records five best matches.
void BM_FaissFlatL1Batch10000(benchmark::State& state) {
  omp_set_num_threads(1);
  const auto prototypes = oculon::bench::prototypes(2048);
  const auto queries = oculon::bench::queries(10000);
  std::vector<float> data(prototypes.begin(), prototypes.end());
  std::vector<float> q(queries.begin(), queries.end());
  faiss::IndexFlat index(256, faiss::METRIC_L1);
  index.add(2048, data.data());
  std::vector<float> distances(10000 * 5);
  std::vector<faiss::Index::idx_t> labels(10000 * 5);
  for (auto _ : state) {
    index.search(10000, q.data(), 5, distances.data(), labels.data());
    benchmark::DoNotOptimize(labels.data());
  }
}
BENCHMARK(BM_FaissFlatL1Batch10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The obvious loop, kept scalar.
__attribute__((optimize("no-tree-vectorize"))) int nearest(const std::vector<uint16_t>& prototypes,
                                                           const std::vector<uint16_t>& query, int n) {
  int best = -1;
  unsigned bestDistance = ~0u;
  for (int i = 0; i < n; ++i) {
    const uint16_t* p = prototypes.data() + static_cast<size_t>(i) * 256;
    unsigned d = 0;
    for (int k = 0; k < 256; ++k) d += p[k] > query[k] ? p[k] - query[k] : query[k] - p[k];
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

void BM_ScalarLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto prototypes = oculon::bench::prototypes(n);
  const auto query = oculon::bench::query();
  for (auto _ : state) benchmark::DoNotOptimize(nearest(prototypes, query, n));
}
BENCHMARK(BM_ScalarLoop)->Arg(2048);

// Fashion-MNIST's block averages: the training views stored, the test
// views searched one at a time for their nearest, as NX_RecoVector does in
// nearest-neighbour mode.  Arguments: the training views stored.
void BM_FaissFashion(benchmark::State& state) {
  omp_set_num_threads(1);
  static const auto set = oculon::testing::loadFashionMnist();
  if (!set) {
    state.SkipWithError("dataset-fashion-mnist is not installed");
    return;
  }
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<float> data(set->train.begin(), set->train.begin() + static_cast<long>(n * 256));
  std::vector<float> queries(set->test.begin(), set->test.end());
  faiss::IndexFlat index(256, faiss::METRIC_L1);
  index.add(static_cast<faiss::Index::idx_t>(n), data.data());
  float distance;
  faiss::Index::idx_t label;
  size_t i = 0;
  for (auto _ : state) {
    index.search(1, queries.data() + (i++ % set->testCount()) * 256, 1, &distance, &label);
    benchmark::DoNotOptimize(label);
  }
}
BENCHMARK(BM_FaissFashion)->Arg(2048)->Arg(60000)->Unit(benchmark::kMicrosecond);

}  // namespace
