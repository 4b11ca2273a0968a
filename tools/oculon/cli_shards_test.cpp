// Sharded stores from the command line: learn --strategy store writes a
// manifest and a knowledge file a shard, classify answers from them as from
// one knowledge file holding every row, and a manifest that does not
// describe its shards is refused before anything is answered.
#include <algorithm>
#include <random>

#include "tools/oculon/cli_test_support.h"

namespace oculon::cli::testing {
namespace {

// 5000 rows of 8 components from a few values, so that rows repeat: within
// and across shards, with the same category and with others.
class ShardedStoreTest : public ::testing::Test {
 protected:
  // Builds the same 5000 training rows and 300 query rows on every run, so the shard sizes, counts
  // and outputs the tests compare come out alike each time.
  void SetUp() override {
    // std::mt19937 is fully specified by the standard, so seed 31 yields the same sequence on any
    // platform.
    std::mt19937 generator(31);
    std::string training, queries;
    for (int r = 0; r < 5000; ++r) {
      // generator() % 4 is 0 to 3, so every training category is 1 to 4 and none is written as an
      // empty first cell.
      std::vector<long> cells{static_cast<long>(1 + generator() % 4)};
      for (int c = 0; c < 8; ++c) cells.push_back(static_cast<long>(generator() % 6));
      rows.push_back(cells);
      training += cellsRow(cells);
    }
    for (int r = 0; r < 300; ++r) {
      // Queries carry category 0, which cellsRow writes as an empty first cell.
      std::vector<long> cells{0};
      // Query components run 0 to 8, past the 0 to 5 of the training rows, so some queries lie
      // beyond every stored value.
      for (int c = 0; c < 8; ++c) cells.push_back(static_cast<long>(generator() % 9));
      queryRows.push_back(cells);
      queries += cellsRow(cells);
    }
    writeText(data, training);
    writeText(tests, queries);
  }

  // Writes one CSV line, with an empty first cell when the category is 0 or less: {2, 3, 5} gives
  // "2,3,5\n" and {0, 3, 5} gives ",3,5\n".
  static std::string cellsRow(const std::vector<long>& cells) {
    std::string out = cells[0] > 0 ? std::to_string(cells[0]) : "";
    for (size_t i = 1; i < cells.size(); ++i) out.append(",").append(std::to_string(cells[i]));
    return out.append("\n");
  }

  ScratchFolder folder;
  const std::string data = folder.file("train.csv");
  const std::string tests = folder.file("tests.csv");
  const std::string manifest = folder.file("store.shards");
  const std::string whole = folder.file("whole.brn");
  // The rows are kept with their categories so that the nearest-mode test can work out each answer
  // without the tool.
  std::vector<std::vector<long>> rows, queryRows;
};

TEST_F(ShardedStoreTest, AStoreInShardsClassifiesAsOneKnowledgeFileHoldingEveryRow) {
  // With --chips 1 a shard holds at most one chip's 2048 neurons, so 5000 rows need three shards
  // (3 x 2048 = 6144), split as evenly as possible: 1667, 1667 and 1666.
  ToolRun run = runTool({"learn", data, "-o", manifest, "--strategy", "store", "--chips", "1", "--max-field", "9"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("shards: 3\nchips: 3\nneurons: 5000 of 6144"), std::string::npos) << run.out;
  EXPECT_EQ(readText(manifest),
            "oculon-shards 1\n"
            "# The shards of one store, in order: neurons, then the knowledge file beside this one.\n"
            "1667 store-1.brn\n1667 store-2.brn\n1666 store-3.brn\n");
  // The same rows go into a single knowledge file, the reference that the sharded store must
  // match.
  run = runTool({"learn", data, "-o", whole, "--strategy", "store", "--max-field", "9"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Both modes are checked because radial-basis and nearest-neighbour answers are reached
  // differently and the shards must agree with the single file in each.
  for (const bool nearest : {true, false}) {
    std::vector<std::string> args = {"classify", whole, tests};
    if (nearest) args.push_back("--nearest");
    const ToolRun one = runTool(args);
    // Only the knowledge argument changes, so any difference in output comes from the store being
    // split.
    args[1] = manifest;
    const ToolRun sharded = runTool(args);
    ASSERT_EQ(sharded.status, 0) << sharded.err;
    EXPECT_EQ(sharded.out, one.out) << nearest;
    // In radial-basis mode rows far from all, near one category and near
    // several: every state; in nearest-neighbour mode every row is uncertain.
    for (const char* state : {",known\n", ",unknown\n", ",uncertain\n"})
      EXPECT_EQ(one.out.find(state) != std::string::npos, !nearest || std::string(state) == ",uncertain\n")
          << nearest << state;
  }
}

// The oracle, written here: the nearest row by the sum of differences; at
// equal distance the smallest category, then the first row.
TEST_F(ShardedStoreTest, NearestModeAnswersTheNearestRowAndItsTies) {
  // A store in shards, with each shard at most one chip.
  ASSERT_EQ(runTool({"learn", data, "-o", manifest, "--strategy", "store", "--chips", "1"}).status, 0);
  const ToolRun run = runTool({"classify", manifest, tests, "--nearest"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> out = lines(run.out);
  // For each query, every training row is scanned in order. best < 0 marks the first row seen, and
  // a later row replaces it only if it is strictly nearer, or equally near with a smaller
  // category.
  for (size_t q = 0; q < queryRows.size(); ++q) {
    long best = -1, distance = 0;
    for (const auto& r : rows) {
      long d = 0;
      for (int c = 1; c <= 8; ++c) d += std::labs(r[c] - queryRows[q][c]);
      if (best < 0 || d < distance || (d == distance && r[0] < best)) best = r[0], distance = d;
    }
    EXPECT_EQ(out.at(q + 1).substr(0, out[q + 1].rfind(',')),
              std::to_string(q + 1) + ",," + std::to_string(best) + "," + std::to_string(distance));
  }
}

// store-3.brn is the last shard, the one given 1666 rows.
TEST_F(ShardedStoreTest, EachShardIsAKnowledgeFileOfItsOwn) {
  ASSERT_EQ(runTool({"learn", data, "-o", manifest, "--strategy", "store", "--chips", "1"}).status, 0);
  const ToolRun info = runTool({"info", folder.file("store-3.brn")});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("neurons: 1666"), std::string::npos) << info.out;
  // info takes one knowledge file, so a manifest is refused with status 2 and an error that points
  // to its shards.
  const ToolRun refused = runTool({"info", manifest});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "oculon: " + manifest +
                             " is the manifest of a sharded store, which classify takes; give one of the knowledge "
                             "files it lists\n");
}

// Two chips hold 4096 neurons, fewer than 5000 rows, so a single file is refused and, as the last
// check shows, never created.
TEST_F(ShardedStoreTest, MoreRowsThanOneFileHoldsNeedAShardedStore) {
  const ToolRun run = runTool({"learn", data, "-o", whole, "--strategy", "store", "--chips", "2"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "oculon: " + data +
                         ": 5000 rows are more than 2 chips hold (4096 neurons); a sharded store holds any number: "
                         "-o NAME.shards\n");
  EXPECT_FALSE(std::ifstream(whole).good());
}

// Without --strategy store, the network still goes out as a manifest of one shard. That shard is
// named from the manifest's stem, so store.shards gives store-1.brn.
TEST_F(ShardedStoreTest, OtherStrategiesWriteTheirNetworkAsOneShard) {
  const ToolRun run = runTool({"learn", data, "-o", manifest, "--max-field", "9"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("shards: 1\n"), std::string::npos) << run.out;
  const ToolRun sharded = runTool({"classify", manifest, tests});
  const ToolRun one = runTool({"classify", folder.file("store-1.brn"), tests});
  ASSERT_EQ(sharded.status, 0) << sharded.err;
  EXPECT_EQ(sharded.out, one.out);
}

// One way to spoil a valid manifest, with the exact error it must produce.
struct ManifestCase {
  // Used as the suffix of the generated test name.
  const char* name;
  // The manifest's text, after learn wrote three shards of 1667, 1667 and
  // 1666 rows; or empty to keep it and change a shard instead.
  const char* manifest;
  // MANIFEST stands for the manifest's path and FOLDER for its folder; the test replaces both
  // before comparing.
  const char* error;  // after "oculon: "
};

const ManifestCase kManifestCases[] = {
    {"CountNotTheFiles", "oculon-shards 1\n1667 store-1.brn\n1600 store-2.brn\n",
     "MANIFEST:3:1: FOLDER/store-2.brn holds 1667 neurons, not the 1600 the manifest gives"},
    {"MissingShard", "oculon-shards 1\n1667 store-1.brn\n1667 store-9.brn\n",
     "cannot open FOLDER/store-9.brn: No such file or directory"},
    {"FolderPart", "oculon-shards 1\n1667 /etc/store-1.brn\n",
     "MANIFEST:2:6: \"/etc/store-1.brn\" has a folder part; shards lie beside the manifest"},
    {"CountPastOneEngine", "oculon-shards 1\n63489 store-1.brn\n",
     "MANIFEST:2:1: \"63489\" is not a neuron count from 0 to 63488 (a shard is at most one engine)"},
    {"NoName", "oculon-shards 1\n# none\n1667\n", "MANIFEST:3:6: no file name after the neuron count"},
    {"NoShard", "oculon-shards 1\n\n# none\n", "MANIFEST: the manifest lists no shard"},
};

// Each case inherits the fixture, so it gets the same training data and a scratch folder of its
// own.
class ManifestTest : public ShardedStoreTest, public ::testing::WithParamInterface<ManifestCase> {};

// Replaces every occurrence of `from`, searching again from the start after each one. For example,
// ("MANIFEST:2:1", "MANIFEST", "/x/store.shards") gives "/x/store.shards:2:1".
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  return text;
}

TEST_P(ManifestTest, AManifestThatDoesNotDescribeItsShardsIsRefused) {
  ASSERT_EQ(runTool({"learn", data, "-o", manifest, "--strategy", "store", "--chips", "1"}).status, 0);
  // learn has just written valid shards, so the manifest text is the only thing that is wrong.
  writeText(manifest, GetParam().manifest);
  const ToolRun run = runTool({"classify", manifest, tests});
  EXPECT_EQ(run.status, 2);
  // Empty output shows the manifest was refused before any query was answered.
  EXPECT_EQ(run.out, "");
  // The manifest's path up to its last slash, the folder that shard names are joined to.
  const std::string folderName = manifest.substr(0, manifest.rfind('/'));
  EXPECT_EQ(run.err,
            "oculon: " + replaced(replaced(GetParam().error, "MANIFEST", manifest), "FOLDER", folderName) + "\n");
}

// Names each instance after its case, so a failure names the kind of damage.
INSTANTIATE_TEST_SUITE_P(Cases, ManifestTest, ::testing::ValuesIn(kManifestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One engine has one global context and norm, and never answers with a
// neuron of category word 0xFFFF.
TEST_F(ShardedStoreTest, ShardsOneEngineCouldNotHoldTogetherAreRefused) {
  // A store with the default norm.
  ASSERT_EQ(runTool({"learn", data, "-o", manifest, "--strategy", "store", "--chips", "1"}).status, 0);
  const std::string other = folder.file("other.shards");
  // A second store from the same rows with --norm largest, whose shards differ from the first
  // store only in norm.
  ASSERT_EQ(runTool({"learn", data, "-o", other, "--strategy", "store", "--chips", "1", "--norm", "largest"}).status,
            0);
  // Mixes the first shard of one store with the second shard of the other, so the mismatch lies in
  // the second shard.
  writeText(manifest, "oculon-shards 1\n1667 store-1.brn\n1667 other-2.brn\n");
  ToolRun run = runTool({"classify", manifest, tests});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "oculon: " + folder.file("other-2.brn") +
                         ": its global context is 129, the first shard's 1: the shards of one store share one\n");

  // The counts match the manifest, so the category word is the only fault. Neuron 1 is `hiding`,
  // the second record saved.
  NeuronRecord hiding = neuron(0xFFFF, {3, 3}, 100), plain = neuron(2, {1}, 100);
  saveNetwork(folder.file("hiding.brn"), {plain, hiding});
  writeText(manifest, "oculon-shards 1\n1667 store-1.brn\n2 hiding.brn\n");
  run = runTool({"classify", manifest, tests});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("hiding.brn: neuron 1 has category word 0xFFFF"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace oculon::cli::testing
