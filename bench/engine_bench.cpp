// Recognition and learning through the public interface.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/shared_data.h"
#include "oculon.h"

namespace {

// Commits the first `neurons` shared prototypes with the given context.
void fillStore(int neurons, uint16_t context = 1) {
  NX_Init();
  const auto prototypes = oculon::bench::prototypes(neurons);
  NeuronRecord r{};
  for (int n = 0; n < neurons; ++n) {
    r.context = context;
    for (int k = 0; k < 256; ++k) r.components[k] = prototypes[static_cast<size_t>(n) * 256 + k];
    r.influenceField = 0x4000;
    r.category = static_cast<uint16_t>(1 + n % 100);
    NX_WriteNeuron(static_cast<uint16_t>(n), &r.context);
  }
}

// Full-store recognition in radial-basis mode, sum norm; the scaling runs
// show that the cost follows the committed neurons, not the capacity.
void BM_RecoVector(benchmark::State& state) {
  fillStore(static_cast<int>(state.range(0)));
  const auto v = oculon::bench::query();
  for (auto _ : state) benchmark::DoNotOptimize(NX_RecoVector(v.data(), 256));
}
BENCHMARK(BM_RecoVector)->Arg(1)->Arg(16)->Arg(64)->Arg(128)->Arg(512)->Arg(1024)->Arg(2048);

void BM_RecoVectorNearestNeighbour(benchmark::State& state) {
  fillStore(2048);
  NX_Write(REG_STATUS, STATUS_KNN);
  const auto v = oculon::bench::query();
  for (auto _ : state) benchmark::DoNotOptimize(NX_RecoVector(v.data(), 256));
}
BENCHMARK(BM_RecoVectorNearestNeighbour);

void BM_RecoVectorMaxNorm(benchmark::State& state) {
  fillStore(2048, 0x81);
  NX_Write(REG_GLOBAL_CONTEXT, 0x81);
  const auto v = oculon::bench::query();
  for (auto _ : state) benchmark::DoNotOptimize(NX_RecoVector(v.data(), 256));
}
BENCHMARK(BM_RecoVectorMaxNorm);

// One lesson at 2047 committed neurons: recognise, then learn a category
// that commits the last neuron, which is freed again outside the timing.
void BM_LessonAt2047(benchmark::State& state) {
  fillStore(2047);
  auto v = oculon::bench::query();
  NeuronRecord freed{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    NX_RecoVector(v.data(), 256);
    NX_Write(REG_CATEGORY, 500);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    NX_WriteNeuron(2047, &freed.context);
  }
}
BENCHMARK(BM_LessonAt2047)->UseManualTime();

// A vector broadcast through 256 single register writes at a full store.
void BM_RegisterBroadcast(benchmark::State& state) {
  fillStore(2048);
  const auto v = oculon::bench::query();
  for (auto _ : state) {
    for (int k = 0; k < 255; ++k) NX_Write(REG_COMPONENT, v[k]);
    benchmark::DoNotOptimize(NX_Write(REG_LAST_COMPONENT, v[255]));
  }
}
BENCHMARK(BM_RegisterBroadcast);

}  // namespace
