// Random operation sequences, run through the shared library and through
// the reference, must agree step by step.  Seeded and reproducible:
//   OCULON_DIFFERENTIAL_SEED        first seed (one seed per sequence)
//   OCULON_DIFFERENTIAL_OPERATIONS  operations in all
//   OCULON_DIFFERENTIAL_KEEP_GOING  1: report every failing sequence, not only the first
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "operations/operation_decoder.h"
#include "operations/sequence_runner.h"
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

TEST(DifferentialTest, LibraryAgreesWithTheReferenceOnRandomSequences) {
  const unsigned long firstSeed = setting("OCULON_DIFFERENTIAL_SEED", 1);
  const unsigned long operations = setting("OCULON_DIFFERENTIAL_OPERATIONS", OCULON_DIFFERENTIAL_OPERATIONS);
  const bool keepGoing = setting("OCULON_DIFFERENTIAL_KEEP_GOING", 0) != 0;

  // In memory when the system offers it: the library flushes every save.
  const std::filesystem::path memory = "/dev/shm";
  oculon::testing::ScratchFolder folder(std::filesystem::is_directory(memory)
                                            ? memory
                                            : std::filesystem::temp_directory_path());
  SequenceRunner runner(folder.file("knowledge.brn"));
  const auto start = std::chrono::steady_clock::now();
  unsigned long done = 0;
  unsigned long sequences = 0;
  int failures = 0;
  for (unsigned long seed = firstSeed; done < operations; ++seed, ++sequences) {
    const std::vector<uint8_t> bytes = randomBytes(seed);
    const std::vector<Operation> ops = decodeOperations(bytes.data(), bytes.size());
    done += ops.size();
    const auto mismatch = runner.run(ops);
    if (!mismatch) continue;

    const std::vector<Operation> shortest = shrinkFailingSequence(runner, ops);
    const auto again = runner.run(shortest);
    ADD_FAILURE() << "seed " << seed << " (OCULON_DIFFERENTIAL_SEED=" << seed
                  << "), shortest failing sequence of " << shortest.size() << " operations out of " << ops.size()
                  << ":\n"
                  << reportMismatch(shortest, again ? *again : *mismatch);
    ++failures;
    if (!keepGoing || failures >= 50) break;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%lu operations in %lu sequences, %.1f s\n", done, sequences, seconds);

  // The generator must keep reaching the corners of the rules.
  if (failures == 0 && operations >= 50000) {
    const std::set<std::string> expected = {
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
    for (const auto& corner : expected) EXPECT_GT(runner.corners().count(corner), 0u) << corner;
    for (const auto& [corner, times] : runner.corners()) std::printf("  %6ld  %s\n", times, corner.c_str());
  }
}

}  // namespace
}  // namespace oculon::differential
