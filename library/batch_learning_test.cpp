// NX_LearnVectors: the four strategies and the settings words.
#include "library/library_test_support.h"

namespace oculon::library::testing {
namespace {

using BatchLearningTest = LibraryTest;

TEST_F(BatchLearningTest, SupervisedRepeatsUntilAPassCommitsNothing) {
  auto v = vectors({0, 200});
  v[0].teachCategory = 3;
  v[1].teachCategory = 4;
  LearnSettings s{0, 0, 0, STRATEGY_SUPERVISED, 0, 0};
  EXPECT_EQ(NX_LearnVectors(words(v), 2, &s.norm), 2);
  NeuronRecord r{};
  NX_ReadNeuron(1, words(r));
  EXPECT_EQ(r.category, 4);
}

TEST_F(BatchLearningTest, SupervisedSinglePassAndFixedCategory) {
  // Two conflicting lessons of one vector: a second pass would commit more.
  auto v = vectors({5, 5});
  v[0].teachCategory = 1;
  v[1].teachCategory = 2;
  LearnSettings single{0, 0, 0, STRATEGY_SUPERVISED, 0, 1};
  EXPECT_EQ(NX_LearnVectors(words(v), 2, &single.norm), 2);
  NX_Write(REG_COMMITTED, 0);
  LearnSettings fixed{0, 0, 0, STRATEGY_SUPERVISED, 9, 1};
  EXPECT_EQ(NX_LearnVectors(words(v), 2, &fixed.norm), 1);
  NeuronRecord r{};
  NX_ReadNeuron(0, words(r));
  EXPECT_EQ(r.category, 9);
}

TEST_F(BatchLearningTest, AutoCategoryNumbersNewVectors) {
  auto v = vectors({0, 100, 200});
  LearnSettings s{0, 0, 0, STRATEGY_AUTO_CATEGORY, 0, 0};
  EXPECT_EQ(NX_LearnVectors(words(v), 3, &s.norm), 3);
  EXPECT_EQ(s.parameterA, 4);
  for (uint16_t n = 0; n < 3; ++n) {
    NeuronRecord r{};
    NX_ReadNeuron(n, words(r));
    EXPECT_EQ(r.category, n + 1);
  }
}

TEST_F(BatchLearningTest, AutoCategoryWrapsFromFFFFTo1) {
  auto v = vectors({0, 200});
  LearnSettings s{0, 0, 0, STRATEGY_AUTO_CATEGORY, 0xFFFF, 0};
  NX_LearnVectors(words(v), 2, &s.norm);
  NeuronRecord r{};
  NX_ReadNeuron(0, words(r));
  EXPECT_EQ(r.category, 0xFFFF);
  NX_ReadNeuron(1, words(r));
  EXPECT_EQ(r.category, 1);
  EXPECT_EQ(s.parameterA, 2);
}

TEST_F(BatchLearningTest, CategoryTargetHalvesTheFieldAndSplitsFarMatches) {
  // Pass 1 (field 0x8000) commits 0s and 200s as categories 2 and 3, both
  // degenerate under the high minimum field.  Too few categories, so the
  // field halves each pass; at 4096 the 20s vector matches the 0s neuron at
  // 5120 > 4096: that neuron shrinks to 5120 and a new neuron of its
  // category is committed.  The target is never reached: 21 passes, the
  // last at field 1.
  auto v = vectors({0, 20, 200});
  LearnSettings s{0, 0, 0, STRATEGY_CATEGORY_TARGET, 0, 10};
  EXPECT_EQ(NX_LearnVectors(words(v), 3, &s.norm), 3);
  EXPECT_EQ(NX_Read(REG_MIN_INFLUENCE_FIELD), 1);
  const uint16_t expected[][3] = {{0x8002, 5120, 0}, {0x8003, 32768, 200}, {0x8002, 5120, 20}};
  for (uint16_t n = 0; n < 3; ++n) {
    NeuronRecord r{};
    NX_ReadNeuron(n, words(r));
    EXPECT_EQ(r.category, expected[n][0]) << n;
    EXPECT_EQ(r.influenceField, expected[n][1]) << n;
    EXPECT_EQ(r.components[0], expected[n][2]) << n;
  }
}

TEST_F(BatchLearningTest, CategoryTargetStopsWithinTwoOfTheTarget) {
  auto v = vectors({0, 200});
  LearnSettings s{0, 0, 0, STRATEGY_CATEGORY_TARGET, 0, 2};
  EXPECT_EQ(NX_LearnVectors(words(v), 2, &s.norm), 2);
  EXPECT_EQ(NX_Read(REG_MIN_INFLUENCE_FIELD), 0x8000) << "one pass only";
}

TEST_F(BatchLearningTest, KnnScoreIsTheMeanDistanceOverEight) {
  auto v = vectors({0, 10, 30});
  NX_Write(REG_GLOBAL_CONTEXT, 0);
  LearnSettings k1{0, 0, 0, STRATEGY_KNN_SCORE, 1, 0};
  EXPECT_EQ(NX_LearnVectors(words(v), 3, &k1.norm), 3);
  for (auto& r : v) EXPECT_EQ(r.left, 0) << "the record's own neuron is at distance 0";
  EXPECT_EQ(NX_Read(REG_STATUS), 0);

  LearnSettings k2{0, 0, 0, STRATEGY_KNN_SCORE, 2, 0};
  NX_Write(REG_GLOBAL_CONTEXT, 0);
  NX_LearnVectors(words(v), 3, &k2.norm);
  EXPECT_EQ(v[0].left, (10 * 256) / 2 / 8);
  EXPECT_EQ(v[1].left, (10 * 256) / 2 / 8);
  EXPECT_EQ(v[2].left, (20 * 256) / 2 / 8);

  LearnSettings k0{0, 0, 0, STRATEGY_KNN_SCORE, 0, 0};  // k 0 counts as 1
  NX_Write(REG_GLOBAL_CONTEXT, 0);
  NX_LearnVectors(words(v), 3, &k0.norm);
  EXPECT_EQ(v[2].left, 0);
}

TEST_F(BatchLearningTest, KnnScoreUnderAnotherContextIs8191) {
  auto v = vectors({0, 10});
  v[0].status = 77;  // every word but 274 stays
  LearnSettings s{0, 0, 0, STRATEGY_KNN_SCORE, 1, 0};
  NX_LearnVectors(words(v), 2, &s.norm);  // global context 1 after NX_Init
  EXPECT_EQ(v[0].left, 8191);
  EXPECT_EQ(v[1].left, 8191);
  EXPECT_EQ(v[0].status, 77);
}

TEST_F(BatchLearningTest, UnknownStrategyOnlyAppliesTheSettings) {
  auto v = vectors({0});
  NX_Write(REG_GLOBAL_CONTEXT, 0x0105);
  LearnSettings s{1, 7, 900, 4, 0, 0};
  EXPECT_EQ(NX_LearnVectors(words(v), 1, &s.norm), 0);
  EXPECT_EQ(NX_Read(REG_MIN_INFLUENCE_FIELD), 7);
  EXPECT_EQ(NX_Read(REG_MAX_INFLUENCE_FIELD), 900);
  EXPECT_EQ(NX_Read(REG_GLOBAL_CONTEXT), 0x0185);
  LearnSettings sum{0, 0, 0, 4, 0, 0};
  NX_LearnVectors(words(v), 1, &sum.norm);
  EXPECT_EQ(NX_Read(REG_GLOBAL_CONTEXT), 0x05);
}

}  // namespace
}  // namespace oculon::library::testing
