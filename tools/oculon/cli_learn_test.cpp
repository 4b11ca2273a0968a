// oculon learn: the strategies and their settings reach the network.
#include "tools/oculon/cli_test_support.h"

namespace oculon::cli::testing {
namespace {

class LearnCommandTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  const std::string data = folder.file("data.csv");
  const std::string file = folder.file("net.brn");

  std::vector<NeuronRecord> learnt() {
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
      uint16_t v[OCULON_COMPONENTS] = {static_cast<uint16_t>(20 * category + i % 3), static_cast<uint16_t>(20 * category),
                                       static_cast<uint16_t>(20 * category - i % 2), static_cast<uint16_t>(20 * category)};
      EXPECT_EQ(NX_RecoVector(v, OCULON_COMPONENTS), category) << "row " << i;
    }
}

TEST_F(LearnCommandTest, FieldLimitsAndNormReachTheNetwork) {
  writeText(data, clusters());
  const ToolRun run = runTool(
      {"learn", data, "-o", file, "--max-field", "9", "--min-field", "3", "--norm", "largest"});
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
  EXPECT_EQ(run.out, "3 passes\n3 rows, 3 neurons\n");
  EXPECT_EQ(learnt().size(), 3u);
  run = runTool({"learn", data, "-o", file, "--passes", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1 pass\n3 rows, 2 neurons\n");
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
  EXPECT_EQ(run.out, "next category 4\n3 rows, 3 neurons\n");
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
  EXPECT_EQ(run.out, "row,score\n2,16\n3,16\n4,32\n3 rows, 3 neurons\n");
}

// The first row no neuron recognises is learnt with the base category + 1
// (under the first pass's minimum field of 0x8000, above the largest field,
// so the neuron is degenerate).
TEST_F(LearnCommandTest, CategoryTargetCountsFromTheBaseCategory) {
  writeText(data, filledRow(0, 0, 8) + filledRow(0, 200, 8));
  const ToolRun run = runTool(
      {"learn", data, "-o", file, "--strategy", "category-target", "--target", "2", "--first-category", "40"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<NeuronRecord> n = learnt();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n[0].category, 41 | CATEGORY_DEGENERATE);
}

}  // namespace
}  // namespace oculon::cli::testing
