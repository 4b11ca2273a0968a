// oculon classify: each row's answer, and the scores of labelled rows.
#include "tools/oculon/cli_test_support.h"

namespace oculon::cli::testing {
namespace {

// Neuron 1 (category 1) at 0 with field 1000; neuron 2 (category 2) at 10
// in every component (2560 away) with field 5000.  A row at 0 makes both
// fire (uncertain), one at 12 only neuron 2 (512 away), one at 50 neither.
class ClassifyCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NeuronRecord a = neuron(1, {}, 1000), b = neuron(2, {}, 5000);
    for (auto& c : b.components) c = 10;
    saveNetwork(file, {a, b});
  }

  ScratchFolder folder;
  const std::string file = folder.file("net.brn");
  const std::string data = folder.file("data.csv");
};

TEST_F(ClassifyCommandTest, EachRowGetsCategoryDistanceAndState) {
  writeText(data, filledRow(0, 0) + filledRow(0, 12) + filledRow(0, 50));
  const ToolRun run = runTool({"classify", file, data});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "row,label,category,distance,state\n"
            "1,,1,0,uncertain\n"
            "2,,2,512,known\n"
            "3,,,,unknown\n");
}

// A file of two chips was refused.  Neuron 1's twin now lies in the second
// chip, past 2047 neurons far from every row: both still fire for the row
// at 0, and it alone for the row at 12.
TEST_F(ClassifyCommandTest, AFileOfTwoChipsAnswersWithTheNeuronsOfBoth) {
  {
    ChainOfChips chain(2);
    NX_Init();
    NX_InitProject();
    NeuronRecord a = neuron(1, {}, 1000), far = neuron(3, {60000}, 2), b = neuron(2, {}, 5000);
    for (auto& c : b.components) c = 10;
    NX_WriteNeuron(0, words(a));
    for (uint16_t i = 1; i < OCULON_NEURONS; ++i) NX_WriteNeuron(i, words(far));
    NX_WriteNeuron(OCULON_NEURONS, words(b));
    ASSERT_EQ(NX_SaveBRN(file.c_str()), OCULON_NEURONS + 1);
  }
  writeText(data, filledRow(0, 0) + filledRow(0, 12) + filledRow(0, 50));
  const ToolRun run = runTool({"classify", file, data});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "row,label,category,distance,state\n"
            "1,,1,0,uncertain\n"
            "2,,2,512,known\n"
            "3,,,,unknown\n");
}

TEST_F(ClassifyCommandTest, NearestModeAnswersRowsNoFieldCovers) {
  writeText(data, filledRow(0, 50));
  const ToolRun run = runTool({"classify", file, data, "--nearest"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(lines(run.out).at(1), "1,,2,10240,uncertain");
}

TEST_F(ClassifyCommandTest, LabelledRowsGiveAccuracySharesAndConfusion) {
  writeText(data, filledRow(1, 0) + filledRow(2, 12) + filledRow(2, 0) + filledRow(1, 50));
  const ToolRun run = runTool({"classify", file, data});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string summary = run.out.substr(run.out.find("\n\n") + 2);
  EXPECT_EQ(summary,
            "labelled rows: 4\n"
            "accuracy: 50.0% (2 of 4 recognised as their label)\n"
            "unknown: 25.0% (1)\n"
            "uncertain: 50.0% (2)\n"
            "confusion (a row per label, a column per recognised category):\n"
            "   label       1       2 unknown\n"
            "       1       1       0       1\n"
            "       2       1       1       0\n");
}

// Gave 0 % with no hint: the components past a row's end count as 0, and
// neurons of 64 components are far from any 13-component row.
TEST(ClassifyRowWidthTest, RowsShorterThanTheNeuronsAreRefusedWithAHint) {
  ScratchFolder folder;
  const std::string file = folder.file("wide.brn"), data = folder.file("short.csv");
  NeuronRecord wide = neuron(1, {}, 5000), narrow = neuron(2, {}, 5000);
  for (int c = 0; c < 64; ++c) wide.components[c] = 7;
  for (int c = 0; c < 13; ++c) narrow.components[c] = 7;
  saveNetwork(file, {wide, narrow});
  std::string rows;
  for (int i = 0; i < 3; ++i) rows += filledRow(1, 7, 13);
  writeText(data, rows);
  ToolRun run = runTool({"classify", file, data});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "oculon: " + data + ": the rows hold at most 13 components, but the neurons of " + file +
                         " hold values up to component 64 (c63); rows for this network give all of them (write 0 "
                         "for a component that is 0)\n");

  // One row of all 64 is enough: the others end in zeros on purpose.
  writeText(data, rows + filledRow(1, 7, 64));
  run = runTool({"classify", file, data});
  EXPECT_EQ(run.status, 0) << run.err;
  // Rows as wide as the components the neurons use.
  saveNetwork(file, {narrow});
  writeText(data, rows);
  run = runTool({"classify", file, data});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(lines(run.out).at(1), "1,1,2,0,known");
}

// Spreadsheet programs start UTF-8 CSV with a byte-order mark, which was
// reported as an invisible character before the first number.
TEST_F(ClassifyCommandTest, AByteOrderMarkBeforeTheFirstRowIsSkipped) {
  writeText(data, "\xEF\xBB\xBF" + filledRow(2, 12));
  ToolRun run = runTool({"classify", file, data});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(lines(run.out).at(1), "1,2,2,512,known");
  writeText(data,
            "\xEF\xBB\xBF"
            "category,c0\n" +
                filledRow(2, 12));
  run = runTool({"classify", file, data});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(lines(run.out).at(1), "2,2,2,512,known");
}

// A bar on standard error, and standard output exactly as without one.
TEST_F(ClassifyCommandTest, ProgressBarGoesToStandardErrorOnly) {
  writeText(data, filledRow(1, 0) + filledRow(2, 12));
  const ToolRun quiet = runTool({"--progress", "never", "classify", file, data});
  const ToolRun shown = runTool({"--progress", "always", "classify", file, data});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_NE(shown.err.find("classifying ["), std::string::npos) << shown.err;
  EXPECT_EQ(shown.out, quiet.out);
}

}  // namespace
}  // namespace oculon::cli::testing
