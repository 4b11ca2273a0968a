// What oculon learn reports: identical rows taught with different
// categories, training rows the network does not answer as taught (on
// networks whose answers follow from their geometry), degenerate neurons,
// and the summary and warning made of them.
#include "tools/oculon/learn_report.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace oculon::cli {
namespace {

DataRow dataRow(uint16_t category, std::initializer_list<uint16_t> components) {
  DataRow r;
  r.category = category;
  r.width = static_cast<uint16_t>(components.size());
  std::copy(components.begin(), components.end(), r.components.begin());
  return r;
}

DataRow filled(uint16_t category, uint16_t value) {
  DataRow r;
  r.category = category;
  r.width = OCULON_COMPONENTS;
  r.components.fill(value);
  return r;
}

struct ConflictCase {
  const char* name;
  std::vector<DataRow> rows;
  uint16_t fixedCategory;
  size_t views, rows_involved;
};

DataRow lastDiffers(uint16_t category) {
  DataRow r = filled(category, 5);
  r.components[255] = 6;
  return r;
}

const ConflictCase kConflictCases[] = {
    {"NoIdenticalRows", {filled(1, 1), filled(2, 2)}, 0, 0, 0},
    {"IdenticalRowsOfOneCategory", {filled(1, 5), filled(1, 5)}, 0, 0, 0},
    {"OneViewTwoCategories", {filled(1, 5), filled(2, 5)}, 0, 1, 2},
    {"EveryRowOfTheViewCounts", {filled(1, 5), filled(3, 9), filled(1, 5), filled(2, 5)}, 0, 1, 3},
    {"TwoViews", {filled(1, 5), filled(2, 5), filled(3, 7), filled(4, 7), filled(4, 8)}, 0, 2, 4},
    {"DifferingOnlyInTheLastComponent", {filled(1, 5), lastDiffers(2)}, 0, 0, 0},
    // Missing components are 0: a row of one component 5 is the row 5, 0.
    {"MissingComponentsAreZero", {dataRow(1, {5}), dataRow(2, {5, 0})}, 0, 1, 2},
    {"OneFixedCategoryForAll", {filled(1, 5), filled(2, 5)}, 9, 0, 0},
};

class ConflictTest : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(ConflictTest, CountsViewsTaughtWithMoreThanOneCategoryAndTheirRows) {
  const ConflictCase& c = GetParam();
  const Conflicts found = findConflicts(c.rows, c.fixedCategory);
  EXPECT_EQ(found.views, c.views);
  EXPECT_EQ(found.rows, c.rows_involved);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConflictTest, ::testing::ValuesIn(kConflictCases),
                         [](const auto& info) { return std::string(info.param.name); });

NeuronRecord neuron(uint16_t category, uint16_t value, uint16_t field) {
  NeuronRecord n{};
  n.context = 1;
  std::fill(std::begin(n.components), std::end(n.components), value);
  n.influenceField = field;
  n.category = category;
  return n;
}

// Neuron 0 (category 1) at 0 in every component with field 1000; neuron 1
// (category 2, degenerate) at 10 (2560 away) with field 5000.  A row at 0
// makes both fire and neuron 0 is the best match; a row at 12 makes only
// neuron 1 fire (512 away, 3072 from neuron 0); a row at 50 none.
class AnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NX_Init();
    NeuronRecord a = neuron(1, 0, 1000), b = neuron(2 | CATEGORY_DEGENERATE, 10, 5000);
    NX_WriteNeuron(0, reinterpret_cast<uint16_t*>(&a));
    NX_WriteNeuron(1, reinterpret_cast<uint16_t*>(&b));
  }
};

TEST_F(AnswerTest, UnknownWhenNothingFiresWrongWhenTheBestMatchHasAnotherCategory) {
  // The best match's degenerate bit is no part of its category.
  const std::vector<DataRow> rows = {filled(1, 0), filled(2, 12), filled(1, 12), filled(1, 50), filled(2, 50)};
  const Answers a = answerAgain(rows, 0, true);
  EXPECT_EQ(a.unknown, 2u);
  EXPECT_EQ(a.wrong, 1u);
}

TEST_F(AnswerTest, AFixedCategoryIsTheOneEveryRowIsHeldTo) {
  const Answers a = answerAgain({filled(1, 0), filled(1, 12), filled(0, 12)}, 2, true);
  EXPECT_EQ(a.unknown, 0u);
  EXPECT_EQ(a.wrong, 1u);
}

TEST_F(AnswerTest, WithoutCategoriesToCompareOnlyUnknownRowsCount) {
  const Answers a = answerAgain({filled(1, 0), filled(7, 12), filled(7, 50)}, 0, false);
  EXPECT_EQ(a.unknown, 1u);
  EXPECT_EQ(a.wrong, 0u);
}

// In nearest-neighbour mode every neuron would answer the row at 50.
TEST_F(AnswerTest, RowsAreRecognisedInRadialBasisModeWhateverTheStatusWas) {
  NX_Write(REG_STATUS, STATUS_KNN);
  EXPECT_EQ(answerAgain({filled(2, 50)}, 0, true).unknown, 1u);
}

// More rows than one call of the library takes at a time.
TEST_F(AnswerTest, EveryRowOfALargeSetIsCounted) {
  std::vector<DataRow> rows;
  for (int i = 0; i < 5000; ++i) rows.push_back(filled(1, i % 2 == 0 ? 0 : 50));
  rows.push_back(filled(2, 0));
  const Answers a = answerAgain(rows, 0, true);
  EXPECT_EQ(a.unknown, 2500u);
  EXPECT_EQ(a.wrong, 1u);
}

TEST_F(AnswerTest, AnEmptyNetworkKnowsNoRow) {
  NX_Init();
  EXPECT_EQ(answerAgain({filled(1, 0), filled(2, 0)}, 0, true).unknown, 2u);
}

TEST_F(AnswerTest, DegenerateNeuronsAreThoseWithBit15) {
  EXPECT_EQ(countDegenerate(), 1u);
  NeuronRecord c = neuron(CATEGORY_DEGENERATE, 90, 2), d = neuron(4, 120, 7);
  NX_WriteNeuron(2, reinterpret_cast<uint16_t*>(&c));
  NX_WriteNeuron(3, reinterpret_cast<uint16_t*>(&d));
  EXPECT_EQ(countDegenerate(), 2u);
  NX_Init();
  EXPECT_EQ(countDegenerate(), 0u);
}

LearnReport supervised(size_t rows, size_t neurons, size_t unknown, size_t wrong, Conflicts conflicts = {}) {
  LearnReport r;
  r.rows = rows;
  r.passes = 4;
  r.neurons = neurons;
  r.capacity = 2048;
  r.degenerate = 3;
  r.unknown = unknown;
  r.wrong = wrong;
  r.conflicts = conflicts;
  return r;
}

TEST(LearnReportText, SummaryNamesEveryCount) {
  EXPECT_EQ(supervised(200, 40, 0, 1, {1, 2}).summary(),
            "passes: 4\n"
            "rows: 200\n"
            "chips: 1\n"
            "neurons: 40 of 2048 (3 degenerate)\n"
            "unknown: 0 rows (0.0%)\n"
            "wrong: 1 row (0.5%)\n"
            "taught with different categories: 1 view (2 rows)\n");
}

TEST(LearnReportText, NoWarningWhenEveryRowIsAnsweredAsTaught) {
  const LearnReport r = supervised(200, 2047, 0, 0);
  EXPECT_FALSE(r.fellShort());
  EXPECT_EQ(r.warning(), "");
}

TEST(LearnReportText, OneWarningLineSaysWhatFellShort) {
  const struct {
    LearnReport report;
    std::string warning;
  } cases[] = {
      {supervised(30000, 2048, 0, 0), "the network is full (2048 of 2048 neurons in 1 chip; --chips takes up to 31)"},
      {supervised(30000, 2048, 27912, 0),
       "the network is full (2048 of 2048 neurons in 1 chip; --chips takes up to 31); after learning, 27912 of "
       "30000 training rows are unknown"},
      {supervised(500, 100, 0, 7), "after learning, 7 of 500 training rows are wrong"},
      {supervised(500, 100, 2, 159, {159, 318}),
       "after learning, 2 of 500 training rows are unknown and 159 wrong; 159 views were taught with different "
       "categories (318 rows)"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.report.fellShort());
    EXPECT_EQ(c.report.warning(), c.warning);
    EXPECT_EQ(c.report.warning().find('\n'), std::string::npos);
  }
}

// Rows stored one a neuron fill the network exactly when there are as many
// as it holds; only rows past that were not stored.
TEST(LearnReportText, StoredRowsWarnOnlyOfRowsNotStored) {
  LearnReport r;
  r.rows = 2048;
  r.neurons = 2048;
  r.capacity = 2048;
  r.notStored = 0;
  EXPECT_EQ(r.warning(), "");
  EXPECT_EQ(r.summary(), "rows: 2048\nchips: 1\nneurons: 2048 of 2048 (0 degenerate)\nnot stored: 0 rows (0.0%)\n");
  r.rows = 3000;
  r.notStored = 952;
  EXPECT_EQ(r.warning(),
            "the network is full: 952 of 3000 rows were not stored, and their scores count only the first 2048 (1 "
            "chip; --chips takes up to 31)");
}

LearnReport inChips(size_t chips, size_t neurons) {
  LearnReport r = supervised(70000, neurons, 0, 0);
  r.chips = chips;
  r.capacity = chips * 2048;
  return r;
}

// The chips line tells how the chain came to its length, and a full
// network's warning whether more chips would have held more.
TEST(LearnReportText, ChipsSayWhetherTheChainGrewAndWhyItStopped) {
  const auto grown = [](LearnReport r, size_t from, bool stopped) {
    r.grownFrom = from;
    r.growthStopped = stopped;
    return r;
  };
  const auto stopped = [](LearnReport r) {
    r.growthStopped = true;
    return r;
  };
  const struct {
    const char* name;
    LearnReport report;
    std::string chipsLine, warning;
  } cases[] = {
      {"GivenOrChosen", inChips(3, 5000), "chips: 3", ""},
      {"Grown", grown(inChips(3, 5000), 1, false), "chips: 3 (grown from 1 as the network filled)", ""},
      // Growth that stopped matters only to a full network.
      {"GrowthStoppedButRoomLeft", stopped(inChips(1, 2000)), "chips: 1", ""},
      {"FullAndShorterThanTheLongestChain", inChips(2, 4096), "chips: 2",
       "the network is full (4096 of 4096 neurons in 2 chips; --chips takes up to 31)"},
      {"FullInTheLongestChain", grown(inChips(31, 63488), 1, false), "chips: 31 (grown from 1 as the network filled)",
       "the network is full (63488 of 63488 neurons in 31 chips)"},
      {"NotGrownForDegenerateNeurons", stopped(inChips(1, 2048)),
       "chips: 1 (not grown: the last passes committed only degenerate neurons)",
       "the network is full (2048 of 2048 neurons in 1 chip; more chips would only hold more degenerate neurons)"},
      {"GrownThenStoppedForDegenerateNeurons", grown(inChips(2, 4096), 1, true),
       "chips: 2 (grown from 1 as the network filled, then no further: the last passes committed only degenerate "
       "neurons)",
       "the network is full (4096 of 4096 neurons in 2 chips; more chips would only hold more degenerate neurons)"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(c.report.summary().find("\n" + c.chipsLine + "\n"), std::string::npos) << c.name << "\n"
                                                                                     << c.report.summary();
    EXPECT_EQ(c.report.warning(), c.warning) << c.name;
  }
}

}  // namespace
}  // namespace oculon::cli
