// oculon learn: the strategies and their settings reach the network.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tools/oculon/cli_test_support.h"

namespace oculon::cli::testing {
namespace {

class LearnCommandTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  const std::string data = folder.file("data.csv");
  const std::string file = folder.file("net.brn");

  // The file's neurons, loaded into an engine of `chips` chips.
  std::vector<NeuronRecord> learnt(uint16_t chips = 1) {
    std::optional<ChainOfChips> chain;
    if (chips > 1) chain.emplace(chips);
    NX_Init();
    const uint16_t count = NX_LoadBRN(file.c_str());
    std::vector<NeuronRecord> out;
    for (uint16_t i = 0; i < count; ++i) out.push_back(readNeuron(i));
    return out;
  }
  ProjectRecord project() {
    ProjectRecord p{};
    NX_ReadProject(reinterpret_cast<uint8_t*>(&p));
    return p;
  }
};

// Three clusters of rows, 20 apart in every component.
std::string clusters() {
  std::string text = "category,c0,c1,c2,c3\n";
  for (int i = 0; i < 10; ++i)
    for (uint16_t category = 1; category <= 3; ++category)
      text += row({category, 20 * category + i % 3, 20 * category, 20 * category - i % 2, 20 * category});
  return text;
}

TEST_F(LearnCommandTest, SupervisedNetworkRecognisesEveryTrainingRow) {
  writeText(data, clusters());
  const ToolRun run = runTool({"learn", data, "-o", file});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(learnt().empty());
  for (int i = 0; i < 10; ++i)
    for (uint16_t category = 1; category <= 3; ++category) {
      uint16_t v[OCULON_COMPONENTS] = {
          static_cast<uint16_t>(20 * category + i % 3), static_cast<uint16_t>(20 * category),
          static_cast<uint16_t>(20 * category - i % 2), static_cast<uint16_t>(20 * category)};
      EXPECT_EQ(NX_RecoVector(v, OCULON_COMPONENTS), category) << "row " << i;
    }
}

TEST_F(LearnCommandTest, FieldLimitsAndNormReachTheNetwork) {
  writeText(data, clusters());
  const ToolRun run = runTool({"learn", data, "-o", file, "--max-field", "9", "--min-field", "3", "--norm", "largest"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const NeuronRecord& n : learnt()) EXPECT_LE(n.influenceField, 9);
  const ProjectRecord p = project();
  EXPECT_EQ(p.minField, 3);
  EXPECT_EQ(p.maxField, 9);
  EXPECT_EQ(p.globalContext & CONTEXT_MAX_NORM, CONTEXT_MAX_NORM);
}

// Row 3 shrinks the first neuron, so that in the second pass row 2 is no
// longer recognised and needs a neuron of its own; the third pass commits
// nothing.
TEST_F(LearnCommandTest, PassesStopWhenOneCommitsNothingOrAtTheLimit) {
  writeText(data, filledRow(1, 0) + filledRow(1, 20) + filledRow(2, 10));
  ToolRun run = runTool({"learn", data, "-o", file});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "passes: 3\nrows: 3\nchips: 1\nneurons: 3 of 2048 (0 degenerate)\nunknown: 0 rows (0.0%)\n"
            "wrong: 0 rows (0.0%)\ntaught with different categories: 0 views (0 rows)\n");
  EXPECT_EQ(learnt().size(), 3u);
  run = runTool({"learn", data, "-o", file, "--passes", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(lines(run.out).at(0), "passes: 1");
  EXPECT_EQ(lines(run.out).at(3), "neurons: 2 of 2048 (0 degenerate)");
  EXPECT_EQ(learnt().size(), 2u);
}

TEST_F(LearnCommandTest, FixedCategoryTeachesUnlabelledRows) {
  writeText(data, filledRow(0, 0, 4) + filledRow(0, 200, 4));
  const ToolRun run = runTool({"learn", data, "-o", file, "--category", "44"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const NeuronRecord& n : learnt()) EXPECT_EQ(n.category, 44);
}

TEST_F(LearnCommandTest, AutoCategoryNumbersEachRowNoNeuronRecognises) {
  writeText(data, filledRow(0, 0) + filledRow(0, 100) + filledRow(0, 200));
  const ToolRun run = runTool({"learn", data, "-o", file, "--strategy", "auto-category"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "next category: 4\nrows: 3\nchips: 1\nneurons: 3 of 2048 (0 degenerate)\nunknown: 0 rows (0.0%)\n");
  const std::vector<NeuronRecord> n = learnt();
  ASSERT_EQ(n.size(), 3u);
  for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(n[i].category, i + 1);
}

// Mean distance to the two nearest stored rows (the row itself at 0), over
// 8: rows of 0, 1 and 3 in all 256 components are 256 and 512 apart.
TEST_F(LearnCommandTest, KnnScoreGivesEachRowItsMeanDistanceToTheNearest) {
  writeText(data, "category\n" + filledRow(0, 0) + filledRow(0, 1) + filledRow(0, 3));
  const ToolRun run = runTool({"learn", data, "-o", file, "--strategy", "knn-score", "--k", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "row,score\n2,16\n3,16\n4,32\n\nrows: 3\nchips: 1\nneurons: 3 of 2048 (0 degenerate)\nnot stored: 0 rows "
            "(0.0%)\n");
}

// There was no way to keep every row as a 1-nearest-neighbour exemplar
// (--max-field 1 --min-field 1 scored 84.7% on Fashion-MNIST): store keeps
// each row as a neuron of its category, and classify --nearest then answers
// each query with the category of its nearest training row, found here by
// brute force.
TEST_F(LearnCommandTest, StoreKeepsEveryRowAsANearestNeighbourExemplar) {
  uint32_t seed = 7;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::vector<std::vector<long>> train(300), queries(60);
  std::string text, queryText;
  for (auto* set : {&train, &queries})
    for (auto& r : *set) {
      r.push_back(1 + static_cast<long>(next() % 3));
      for (int c = 0; c < 6; ++c) r.push_back(static_cast<long>(next() % 256));
    }
  const auto csv = [](const std::vector<long>& r) {
    std::string line;
    for (const long cell : r) line += (line.empty() ? "" : ",") + std::to_string(cell);
    return line + "\n";
  };
  for (const auto& r : train) text += csv(r);
  for (const auto& r : queries) queryText += csv(r);
  writeText(data, text);
  const std::string queriesFile = folder.file("queries.csv");
  writeText(queriesFile, queryText);
  ToolRun run = runTool({"learn", data, "-o", file, "--strategy", "store"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(learnt().size(), train.size());
  run = runTool({"classify", file, queriesFile, "--nearest"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> answers = lines(run.out);
  size_t compared = 0;
  for (size_t q = 0; q < queries.size(); ++q) {
    long best = -1, second = -1, category = 0;
    for (const auto& r : train) {
      long d = 0;
      for (size_t c = 1; c < r.size(); ++c) d += std::labs(r[c] - queries[q][c]);
      if (best < 0 || d < best) {
        second = best;
        best = d;
        category = r[0];
      } else if (second < 0 || d < second) {
        second = d;
      }
    }
    if (best == second) continue;  // a tie: either category may answer
    ++compared;
    const std::string expected = std::to_string(q + 1) + "," + std::to_string(queries[q][0]) + "," +
                                 std::to_string(category) + "," + std::to_string(best) + ",";
    EXPECT_EQ(answers.at(q + 1).rfind(expected, 0), 0u) << answers.at(q + 1) << " expected " << expected;
  }
  EXPECT_GT(compared, 50u);
}

// The first row no neuron recognises is learnt with the base category + 1
// (under the first pass's minimum field of 0x8000, above the largest field,
// so the neuron is degenerate).
TEST_F(LearnCommandTest, CategoryTargetCountsFromTheBaseCategory) {
  writeText(data, filledRow(0, 0, 8) + filledRow(0, 200, 8));
  const ToolRun run =
      runTool({"learn", data, "-o", file, "--strategy", "category-target", "--target", "2", "--first-category", "40"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<NeuronRecord> n = learnt();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n[0].category, 41 | CATEGORY_DEGENERATE);
}

// 2100 rows 10 apart with fields of at most 5: each needs a neuron of its
// own, and in one chip the last 52 find none free.  learn printed "2048
// neurons" and exited 0 without a word.
std::string rowsTenApart(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += filledRow(1 + i % 2, static_cast<uint16_t>(10 * i), 1);
  return text;
}

TEST_F(LearnCommandTest, AFullNetworkIsOneWarningLineAndStrictMakesItStatusThree) {
  writeText(data, rowsTenApart(2100));
  const std::string warning =
      "oculon: warning: the network is full (2048 of 2048 neurons in 1 chip; --chips takes up to 31); after "
      "learning, 52 of 2100 training rows are unknown\n";
  ToolRun run = runTool({"learn", data, "-o", file, "--max-field", "5", "--chips", "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, warning);
  EXPECT_NE(run.out.find("neurons: 2048 of 2048 (0 degenerate)\nunknown: 52 rows (2.5%)\nwrong: 0 rows (0.0%)\n"),
            std::string::npos)
      << run.out;

  std::remove(file.c_str());
  run = runTool({"learn", data, "-o", file, "--max-field", "5", "--chips", "1", "--strict"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, warning);
  EXPECT_EQ(learnt().size(), 2048u) << "the file is written all the same";
}

// The same view taught as 1 and as 2: each pass shrinks the neurons that
// fire for it to degenerate ones and commits another, until the network is
// full of them; nothing said so.  A longer chain would only hold more of
// them, so the chain does not grow.
TEST_F(LearnCommandTest, AViewTaughtWithTwoCategoriesIsReported) {
  writeText(data, filledRow(1, 10) + filledRow(2, 10) + filledRow(1, 200) + filledRow(3, 100));
  ToolRun run = runTool({"learn", data, "-o", file});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "oculon: warning: the network is full (2048 of 2048 neurons in 1 chip; more chips would only hold more "
            "degenerate neurons); after learning, 1 of 4 training rows is wrong; 1 view was taught with different "
            "categories (2 rows)\n");
  EXPECT_NE(run.out.find("chips: 1 (not grown: the last passes committed only degenerate neurons)\n"
                         "neurons: 2048 of 2048 (2046 degenerate)\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("wrong: 1 row (25.0%)\ntaught with different categories: 1 view (2 rows)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(runTool({"learn", data, "-o", file, "--strict"}).status, 3);
}

TEST_F(LearnCommandTest, ANetworkThatAnswersEveryRowAsTaughtWarnsOfNothing) {
  writeText(data, clusters());
  const ToolRun run = runTool({"learn", data, "-o", file, "--strict"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("unknown: 0 rows (0.0%)\nwrong: 0 rows (0.0%)\n"), std::string::npos) << run.out;
}

// Rows taught no category of their own: a full network leaves rows unknown.
TEST_F(LearnCommandTest, AutoCategoryWarnsOfRowsAFullNetworkLeftUnknown) {
  std::string text;
  for (int i = 0; i < 2050; ++i) text += filledRow(0, static_cast<uint16_t>(30 * i), 1);
  writeText(data, text);
  const ToolRun run = runTool({"learn", data, "-o", file, "--strategy", "auto-category", "--max-field", "10"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "oculon: warning: the network is full (2048 of 2048 neurons in 1 chip; --chips takes up to 31); after "
            "learning, 2 of 2050 training rows are unknown\n");
}

// Rows past the capacity of the chips given were not stored, and their
// scores are distances to other rows only.
TEST_F(LearnCommandTest, KnnScoreWarnsOfRowsNotStored) {
  std::string text;
  for (int i = 0; i < 2050; ++i) text += filledRow(0, static_cast<uint16_t>(i), 1);
  writeText(data, text);
  const ToolRun run = runTool({"learn", data, "-o", file, "--strategy", "knn-score", "--chips", "1", "--strict"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err,
            "oculon: warning: the network is full: 2 of 2050 rows were not stored, and their scores count only "
            "the first 2048 (1 chip; --chips takes up to 31)\n");
}

TEST_F(LearnCommandTest, AByteOrderMarkBeforeTheColumnNamesIsSkipped) {
  writeText(data, "\xEF\xBB\xBF" + clusters());
  const ToolRun run = runTool({"learn", data, "-o", file});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("rows: 30\n"), std::string::npos) << run.out;
}

// The 2100 rows without --chips: the chain grows by a chip when the first
// is full, and every row gets a neuron of its own, in row order, across the
// join between the chips.
TEST_F(LearnCommandTest, SupervisedLearningGrowsTheChainWhenTheNetworkFills) {
  writeText(data, rowsTenApart(2100));
  const ToolRun run = runTool({"learn", data, "-o", file, "--max-field", "5", "--strict"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("chips: 2 (grown from 1 as the network filled)\nneurons: 2100 of 4096 (0 degenerate)\n"
                         "unknown: 0 rows (0.0%)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(readBytes(file).size(), knowledgeFileBytes(2));
  const std::vector<NeuronRecord> n = learnt(2);
  ASSERT_EQ(n.size(), 2100u);
  for (const size_t i : {0u, 2047u, 2048u, 2099u}) {
    EXPECT_EQ(n[i].components[0], 10 * i) << "neuron " << i;
    EXPECT_EQ(n[i].category, 1 + i % 2) << "neuron " << i;
    EXPECT_EQ(n[i].identifier, i + 1) << "neuron " << i;
  }
}

// Rows whose fields overlap neighbours of the other category: lessons
// shrink neurons, later passes commit more, and the chain grows in the
// middle of a call's worth of rows.  A lesson taught to a full network
// before the growth, or anything the move to the longer chain lost (the
// free neuron, a register, the project record), would make the file differ
// from one learnt in two chips from the start.
TEST_F(LearnCommandTest, AGrownChainLearnsAsAChainOfItsLengthFromTheStart) {
  std::string text;
  for (int i = 0; i < 2250; ++i) text += row({1 + (i / 3) % 2, (13 * i) % 60000, (7 * i) % 251, i % 17});
  writeText(data, text);
  const ToolRun grown = runTool({"learn", data, "-o", file, "--max-field", "40"});
  ASSERT_EQ(grown.status, 0) << grown.err;
  ASSERT_NE(grown.out.find("chips: 2 (grown from 1 as the network filled)\n"), std::string::npos) << grown.out;
  ASSERT_EQ(grown.out.find("passes: 1\n"), std::string::npos) << grown.out;
  const std::string fixed = folder.file("fixed.brn");
  const ToolRun two = runTool({"learn", data, "-o", fixed, "--max-field", "40", "--chips", "2"});
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(two.out.substr(two.out.find("neurons:")), grown.out.substr(grown.out.find("neurons:")));
  const std::vector<uint8_t> a = readBytes(file), b = readBytes(fixed);
  ASSERT_EQ(a.size(), knowledgeFileBytes(2));
  ASSERT_EQ(b.size(), a.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "first difference at byte " << i;
}

// How many chips learning takes: the summary names them, and the file has
// their length.
struct ChipsCase {
  const char* name;
  std::vector<std::string> options;
  int rows;  // rows 10 apart, which fields of at most 5 keep apart
  size_t chips;
  std::string warning;  // standard error
};

const ChipsCase kChipsCases[] = {
    {"KnnScoreTakesTheFewestThatHoldTheRows", {"--strategy", "knn-score"}, 2050, 2, ""},
    {"KnnScoreOfFewRowsTakesOne", {"--strategy", "knn-score"}, 3, 1, ""},
    {"KnnScoreTakesTheChipsGiven", {"--strategy", "knn-score", "--chips", "3"}, 3, 3, ""},
    {"AutoCategoryTakesOne",
     {"--strategy", "auto-category"},
     2050,
     1,
     "oculon: warning: the network is full (2048 of 2048 neurons in 1 chip; --chips takes up to 31); after "
     "learning, 2 of 2050 training rows are unknown\n"},
    {"AutoCategoryTakesTheChipsGiven", {"--strategy", "auto-category", "--chips", "2"}, 2050, 2, ""},
    // A chain given is kept as it is, however little of it is used.
    {"SupervisedKeepsTheChipsGiven", {"--chips", "3"}, 3, 3, ""},
    {"SupervisedOfFewRowsStaysInOne", {}, 3, 1, ""},
};

void PrintTo(const ChipsCase& c, std::ostream* out) { *out << c.name; }

class LearnChipsTest : public ::testing::TestWithParam<ChipsCase> {
 protected:
  ScratchFolder folder;
};

TEST_P(LearnChipsTest, TheSummaryNamesTheChipsAndTheFileHoldsThem) {
  const ChipsCase& c = GetParam();
  const std::string data = folder.file("data.csv"), file = folder.file("net.brn");
  writeText(data, rowsTenApart(c.rows));
  std::vector<std::string> args = {"learn", data, "-o", file, "--max-field", "5"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const ToolRun run = runTool(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, c.warning);
  EXPECT_NE(run.out.find("\nchips: " + std::to_string(c.chips) + "\nneurons: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" of " + std::to_string(c.chips * OCULON_NEURONS) + " ("), std::string::npos) << run.out;
  EXPECT_EQ(readBytes(file).size(), knowledgeFileBytes(c.chips));
}

INSTANTIATE_TEST_SUITE_P(Cases, LearnChipsTest, ::testing::ValuesIn(kChipsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oculon::cli::testing
