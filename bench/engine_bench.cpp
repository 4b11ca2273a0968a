// Recognition and learning through the public interface.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "oculon.h"

namespace {

std::vector<uint16_t> randomVector(std::mt19937& rng) {
  std::vector<uint16_t> v(256);
  for (auto& c : v) c = static_cast<uint16_t>(rng() & 0xFF);
  return v;
}

// Commits `neurons` neurons of random prototypes, components 0..255.
void fillStore(int neurons, uint16_t status = 0) {
  NX_Init();
  NX_Write(REG_STATUS, STATUS_SAVE_RESTORE);
  NX_Write(REG_RESET_POINTER, 0);
  std::mt19937 rng(42);
  for (int n = 0; n < neurons; ++n) {
    NX_Write(REG_NEURON_CONTEXT, 1);
    for (uint16_t c : randomVector(rng)) NX_Write(REG_COMPONENT, c);
    NX_Write(REG_INFLUENCE_FIELD, 0x4000);
    NX_Write(REG_CATEGORY, static_cast<uint16_t>(1 + n % 100));
  }
  NX_Write(REG_STATUS, status);
}

void BM_RecoVector(benchmark::State& state) {
  fillStore(static_cast<int>(state.range(0)));
  std::mt19937 rng(7);
  const auto v = randomVector(rng);
  for (auto _ : state) benchmark::DoNotOptimize(NX_RecoVector(v.data(), 256));
}
BENCHMARK(BM_RecoVector)->Arg(1)->Arg(64)->Arg(512)->Arg(2048);

void BM_RecoVectorNearestNeighbour(benchmark::State& state) {
  fillStore(2048, STATUS_KNN);
  std::mt19937 rng(7);
  const auto v = randomVector(rng);
  for (auto _ : state) benchmark::DoNotOptimize(NX_RecoVector(v.data(), 256));
}
BENCHMARK(BM_RecoVectorNearestNeighbour);

// One lesson at 2047 committed neurons: recognise, then learn a category
// that commits the last neuron; the last neuron is freed again untimed.
void BM_LessonAt2047(benchmark::State& state) {
  fillStore(2047);
  std::mt19937 rng(9);
  const auto v = randomVector(rng);
  for (auto _ : state) {
    NX_RecoVector(v.data(), 256);
    NX_Write(REG_CATEGORY, 500);
    state.PauseTiming();
    NX_Write(REG_STATUS, STATUS_SAVE_RESTORE);
    NX_Write(REG_RESET_POINTER, 0);
    for (int n = 0; n < 2047; ++n) NX_Read(REG_CATEGORY);
    NX_Write(REG_CATEGORY, 0);
    NX_Write(REG_STATUS, 0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LessonAt2047);

// A vector broadcast through 256 single register writes at a full store.
void BM_RegisterBroadcast(benchmark::State& state) {
  fillStore(2048);
  std::mt19937 rng(7);
  const auto v = randomVector(rng);
  for (auto _ : state) {
    for (int k = 0; k < 255; ++k) NX_Write(REG_COMPONENT, v[k]);
    benchmark::DoNotOptimize(NX_Write(REG_LAST_COMPONENT, v[255]));
  }
}
BENCHMARK(BM_RegisterBroadcast);

}  // namespace
