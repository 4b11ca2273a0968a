// Knowledge files and batch learning and recognition.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/shared_data.h"
#include "oculon.h"

namespace {

// A full store of random prototypes, written neuron by neuron.
void fillStore(int neurons) {
  NX_Init();
  std::mt19937 rng(42);
  NeuronRecord r{};
  for (int n = 0; n < neurons; ++n) {
    r.context = 1;
    for (auto& c : r.components) c = static_cast<uint16_t>(rng() & 0xFF);
    r.influenceField = 0x4000;
    r.category = static_cast<uint16_t>(1 + n % 100);
    NX_WriteNeuron(static_cast<uint16_t>(n), &r.context);
  }
}

std::vector<VectorRecord> randomRecords(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<VectorRecord> v(count);
  for (auto& r : v) {
    for (auto& c : r.components) c = static_cast<uint16_t>(rng() & 0xFF);
    r.teachCategory = static_cast<uint16_t>(1 + rng() % 20);
  }
  return v;
}

std::string benchPath() { return "/tmp/oculon-bench-" + std::to_string(getpid()) + ".brn"; }

void BM_SaveBRN(benchmark::State& state) {
  fillStore(2048);
  const std::string path = benchPath();
  for (auto _ : state) benchmark::DoNotOptimize(NX_SaveBRN(path.c_str()));
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveBRN)->Unit(benchmark::kMillisecond);

void BM_LoadBRN(benchmark::State& state) {
  fillStore(2048);
  const std::string path = benchPath();
  NX_SaveBRN(path.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(NX_LoadBRN(path.c_str()));
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadBRN)->Unit(benchmark::kMillisecond);

// Every neuron of a full store written, then read, one NX_WriteNeuron or
// NX_ReadNeuron call each, as a caller moves a store in or out.
void BM_WriteNeuronWholeStore(benchmark::State& state) {
  NX_Init();
  std::mt19937 rng(42);
  std::vector<NeuronRecord> records(2048);
  for (int n = 0; n < 2048; ++n) {
    NeuronRecord& r = records[n];
    r.context = 1;
    for (auto& c : r.components) c = static_cast<uint16_t>(rng() & 0xFF);
    r.influenceField = 0x4000;
    r.category = static_cast<uint16_t>(1 + n % 100);
  }
  for (auto _ : state)
    for (int n = 0; n < 2048; ++n) NX_WriteNeuron(static_cast<uint16_t>(n), &records[n].context);
}
BENCHMARK(BM_WriteNeuronWholeStore)->Unit(benchmark::kMicrosecond);

void BM_ReadNeuronWholeStore(benchmark::State& state) {
  fillStore(2048);
  std::vector<NeuronRecord> records(2048);
  for (auto _ : state)
    for (int n = 0; n < 2048; ++n) NX_ReadNeuron(static_cast<uint16_t>(n), &records[n].context);
  benchmark::DoNotOptimize(records.data());
}
BENCHMARK(BM_ReadNeuronWholeStore)->Unit(benchmark::kMicrosecond);

void BM_LearnVectorsSupervised1000(benchmark::State& state) {
  auto records = randomRecords(1000, 3);
  LearnSettings s{0, 0, 0, STRATEGY_SUPERVISED, 0, 0};
  for (auto _ : state) {
    NX_Init();
    benchmark::DoNotOptimize(NX_LearnVectors(&records[0].components[0], 1000, &s.norm));
  }
}
BENCHMARK(BM_LearnVectorsSupervised1000)->Unit(benchmark::kMillisecond);

// 10000 vectors against a full store in one call, with the library's
// threads limited to the argument; per vector it is compared with one
// NX_RecoVector (BM_RecoVector/2048), and the same search by FAISS in one
// batch (peer_bench).
void BM_RecoVectors10000(benchmark::State& state) {
  const oculon::bench::ThreadLimit threads(state.range(0));
  fillStore(2048);
  const auto queries = oculon::bench::queries(10000);
  std::vector<VectorRecord> records(10000);
  for (size_t i = 0; i < records.size(); ++i)
    std::copy_n(queries.begin() + static_cast<long>(i) * 256, 256, records[i].components);
  std::vector<uint8_t> summary(RECO_SUMMARY_BYTES, 0);
  summary[RECO_SUMMARY_MATCHES] = 5;
  for (auto _ : state) benchmark::DoNotOptimize(NX_RecoVectors(&records[0].components[0], 10000, summary.data()));
}
BENCHMARK(BM_RecoVectors10000)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 10000 vectors recognised one call at a time, for comparison.
void BM_RecoVector10000Singly(benchmark::State& state) {
  fillStore(2048);
  const auto queries = oculon::bench::queries(10000);
  for (auto _ : state)
    for (size_t i = 0; i < 10000; ++i) benchmark::DoNotOptimize(NX_RecoVector(&queries[i * 256], 256));
}
BENCHMARK(BM_RecoVector10000Singly)->Unit(benchmark::kMillisecond);

}  // namespace
