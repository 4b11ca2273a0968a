// Random operation sequences, run through the shared library and through
// the reference, must agree step by step: on the process engine, on a made
// engine of one chip, on chains of two and three chips, and two at a time
// on two engines on two threads.  Seeded and reproducible:
//   OCULON_DIFFERENTIAL_SEED        first seed (one seed per sequence)
//   OCULON_DIFFERENTIAL_OPERATIONS  operations of the process engine's run;
//                                   the other runs make a share of it
//   OCULON_DIFFERENTIAL_KEEP_GOING  1: report every failing sequence, not only the first
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "operations/operation_decoder.h"
#include "operations/sequence_plan.h"
#include "scratch_files.h"

#ifndef OCULON_DIFFERENTIAL_OPERATIONS
#define OCULON_DIFFERENTIAL_OPERATIONS 100000
#endif

namespace oculon::differential {
namespace {

unsigned long setting(const char* name, unsigned long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoul(text, nullptr, 0) : fallback;
}

std::vector<uint8_t> randomBytes(uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<uint8_t> bytes(100 + random() % 1100);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// The operations of a run: `percent` of the process engine's.
unsigned long operationsOfRun(unsigned percent) {
  return setting("OCULON_DIFFERENTIAL_OPERATIONS", OCULON_DIFFERENTIAL_OPERATIONS) * percent / 100;
}

// Corners are only expected of full runs: fewer operations may miss some.
bool fullRun() { return setting("OCULON_DIFFERENTIAL_OPERATIONS", OCULON_DIFFERENTIAL_OPERATIONS) >= 50000; }

// Runs the plans made from seed after seed until `operations` operations
// have run; checks that every corner of `expected` was reached.
void runPlans(unsigned long operations, const std::function<SequencePlan(const std::vector<uint8_t>&)>& makePlan,
              const std::set<std::string>& expected) {
  const unsigned long firstSeed = setting("OCULON_DIFFERENTIAL_SEED", 1);
  const bool keepGoing = setting("OCULON_DIFFERENTIAL_KEEP_GOING", 0) != 0;

  // In memory when the system offers it: the library flushes every save.
  const std::filesystem::path memory = "/dev/shm";
  oculon::testing::ScratchFolder folder(std::filesystem::is_directory(memory) ? memory
                                                                              : std::filesystem::temp_directory_path());
  PlanRunner runner(folder.file("knowledge.brn"));
  const auto start = std::chrono::steady_clock::now();
  unsigned long done = 0;
  unsigned long plans = 0;
  int failures = 0;
  for (unsigned long seed = firstSeed; done < operations; ++seed, ++plans) {
    const SequencePlan plan = makePlan(randomBytes(seed));
    done += plan.ops.size() + plan.otherOps.size();
    const auto failure = runner.check(plan);
    if (!failure) continue;
    ADD_FAILURE() << "seed " << seed << " (OCULON_DIFFERENTIAL_SEED=" << seed << "), " << *failure;
    ++failures;
    if (!keepGoing || failures >= 50) break;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%lu operations in %lu plans, %.1f s\n", done, plans, seconds);

  // The generator must keep reaching the corners of the rules.
  if (failures == 0 && fullRun()) {
    const auto corners = runner.corners();
    for (const auto& corner : expected) EXPECT_GT(corners.count(corner), 0u) << corner;
    for (const auto& [corner, times] : corners) std::printf("  %6ld  %s\n", times, corner.c_str());
  }
}

SequencePlan onePlan(const std::vector<uint8_t>& bytes, const EngineSetup& engine) {
  SequencePlan plan;
  plan.engine = engine;
  plan.ops = decodeOperations(bytes.data(), bytes.size(), engine.chips);
  return plan;
}

// Where recognition may go by lower bounds of distances, on one chip or a
// chain.
const std::vector<std::string> kCornersOfBounds = {
    "vector over a store bounds may serve, radial-basis mode",
    "vector over a store bounds may serve, nearest-neighbour mode",
    "vector over a store bounds may serve, largest-difference norm",
    "vector over a store bounds may serve, neurons out of context",
    "lesson over a store bounds may serve",
    "batch over a store bounds may serve",
    "region scan over a store bounds may serve",
};

const std::set<std::string> kCornersOfOneChip = [] {
  std::set<std::string> corners = {
      "neuron pointer at 2048",
      "full store",
      "neuron 2047 committed behind a free one",
      "vector under global context 0",
      "vector under the largest-difference norm",
      "vector in nearest-neighbour mode",
      "uncertain vector",
      "vector with components above 255",
      "category 0 taught",
      "category 0xFFFF taught",
      "category with bit 15 taught",
      "degenerate neuron in the store",
      "vector stopped part way",
      "component fill",
      "forget",
      "NX_Init in the middle",
      "neuron index of 2048 or more",
      "NX_LearnVectors strategy 0",
      "NX_LearnVectors strategy 1",
      "NX_LearnVectors strategy 2",
      "NX_LearnVectors strategy 3",
      "NX_LearnVectors strategy 4",
      "NX_RecoVectors with K 0",
      "NX_RecoVectors with K above 5",
      "short knowledge file",
      "knowledge file ending inside the header",
      "knowledge file saved",
      "knowledge file larger than the engine refused",
      "NX_RecoVectors in blocks",
      "NX_RecoVectors in blocks, 128 records or more",
      "NX_RecoVectors in blocks, largest-difference norm",
      "NX_RecoVectors in blocks, nearest-neighbour mode",
      "NX_RecoVectors with an uncertain record",
      "region scan taught",
      "region scan recognising a position",
      "region scan of 128 positions or more",
      "region scan with a step of 0",
      "code map painted",
  };
  corners.insert(kCornersOfBounds.begin(), kCornersOfBounds.end());
  return corners;
}();

// The joins of a chain of `chips` chips.
std::set<std::string> cornersOfAChain(uint16_t chips) {
  const std::string of = "of " + std::to_string(chips) + " chips";
  std::set<std::string> corners = {
      "neuron 2047 and 2048 both committed",
      "ready neuron 2048, the first of the second chip",
      "neuron 2048 committed by learning",
      "neurons 2047 and 2048 firing for one vector",
      "best match past the first chip",
      "neuron pointer past the first chip",
      "neuron pointer at the end of a chain " + of,
      "last neuron of a chain " + of + " committed",
      "last neuron of a chain " + of + " firing",
      "last neuron of a chain " + of + " committed behind a free one",
      "full chain " + of,
      "full chain " + of + " loaded from a knowledge file",
      "NX_WriteNeuron at neuron 2047 or 2048",
      "NX_WriteNeuron at the last neuron of a chain " + of,
      "NX_ReadNeuron at the last neuron of a chain " + of,
      "neuron index at the end of a chain " + of + " or past it",
      "component fill over a chain " + of,
      "category fill over a chain " + of,
      "knowledge file of one chip loaded into " + std::to_string(chips) + " chips",
      "knowledge file with neurons past 2047 loaded",
      "knowledge file of a chain past its first chip saved",
      "batch recognised on a chain past its first chip",
      "batch taught on a chain past its first chip",
      "knowledge file larger than the engine refused",
  };
  corners.insert(kCornersOfBounds.begin(), kCornersOfBounds.end());
  // The joins after the first.
  for (int join = 4096; join < 2048 * chips; join += 2048) {
    const std::string pair = std::to_string(join - 1) + " and " + std::to_string(join);
    corners.insert("neuron " + pair + " both committed");
    corners.insert("neurons " + pair + " firing for one vector");
  }
  return corners;
}

TEST(DifferentialTest, LibraryAgreesWithTheReferenceOnRandomSequences) {
  runPlans(
      operationsOfRun(100), [](const auto& bytes) { return onePlan(bytes, EngineSetup{}); }, kCornersOfOneChip);
}

// Made engines: one run in eight starts from the engine's load state.
void runMadeEngines(uint16_t chips, unsigned percent, const std::set<std::string>& expected) {
  unsigned long plans = 0;
  runPlans(
      operationsOfRun(percent),
      [&](const auto& bytes) {
        return onePlan(bytes, EngineSetup{chips, true, plans++ % 8 == 0});
      },
      expected);
}

TEST(DifferentialTest, MadeEngineOfOneChipAgreesWithTheReference) {
  runMadeEngines(1, 25,
                 {"full store", "neuron pointer at 2048", "knowledge file larger than the engine refused",
                  "register write before NX_Init", "knowledge file saved before NX_Init",
                  "knowledge file loaded before NX_Init", "vector before NX_Init", "NX_Init in the middle"});
}

TEST(DifferentialTest, ChainOfTwoChipsAgreesWithTheReference) { runMadeEngines(2, 50, cornersOfAChain(2)); }

TEST(DifferentialTest, ChainOfThreeChipsAgreesWithTheReference) { runMadeEngines(3, 50, cornersOfAChain(3)); }

// Each of two sequences on two engines on two threads reports what it
// reports alone.  The engines cycle through the process engine and made
// engines of one, two and three chips.
TEST(DifferentialTest, TwoEnginesOnTwoThreadsReportWhatEachReportsAlone) {
  unsigned long plans = 0;
  runPlans(operationsOfRun(30),
           [&](const auto& bytes) {
             const unsigned n = static_cast<unsigned>(plans++);
             std::vector<uint8_t> input = bytes;
             // The first byte: first engine, two threads, second engine (0: the
             // process engine).
             input[0] = static_cast<uint8_t>(n % 4 | 4 | (n / 4 + 1) % 4 << 3);
             return decodePlan(input.data(), input.size());
           },
           {"two engines on two threads", "the process engine beside a made engine",
            "two engines of different chip counts on two threads"});
}

}  // namespace
}  // namespace oculon::differential
