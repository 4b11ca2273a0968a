// Engines of their own: each keeps its registers, neurons, project record
// and scan buffer; a thread works on the engine it selected; two threads on
// two engines run at once and get what each would get alone.
#include <thread>

#include "library/library_test_support.h"

namespace oculon::library::testing {
namespace {

// Every test ends by selecting null, which returns the thread to the process engine, so a test
// that leaves another engine selected cannot affect the next one.
class EnginesTest : public LibraryTest {
 protected:
  void TearDown() override { NX_SelectEngine(nullptr); }
};

std::vector<uint16_t> filled(uint16_t v) { return std::vector<uint16_t>(256, v); }

TEST_F(EnginesTest, EachEngineKeepsItsOwnNetworkAndRecords) {
  OculonEngine* other = NX_CreateEngine(1);
  ASSERT_NE(other, nullptr);
  // The process engine gets a project record, a lesson of 10s under category 4 and a left ROI of
  // 77; the other engine must show none of them.
  NX_InitProject();
  NX_RecoVector(filled(10).data(), 256);
  NX_Write(REG_CATEGORY, 4);
  NX_Write(REG_ROI_LEFT, 77);

  NX_SelectEngine(other);
  EXPECT_EQ(NX_Read(REG_ROI_LEFT), 0) << "a new engine starts as the library is loaded";
  NX_Init();
  uint8_t project[5160];
  NX_ReadProject(project);
  EXPECT_EQ(project[0], 0) << "the project record belongs to its engine";
  NX_RecoVector(filled(200).data(), 256);
  NX_Write(REG_CATEGORY, 9);
  // Each engine answers only its own lesson: this one knows 200s as 9 and does not know the 10s.
  EXPECT_EQ(NX_RecoVector(filled(200).data(), 256), 9);
  EXPECT_EQ(NX_RecoVector(filled(10).data(), 256), OCULON_NONE);

  NX_SelectEngine(nullptr);
  EXPECT_EQ(NX_Read(REG_ROI_LEFT), 77);
  EXPECT_EQ(NX_RecoVector(filled(10).data(), 256), 4);
  EXPECT_EQ(NX_RecoVector(filled(200).data(), 256), OCULON_NONE);
  NX_ReadProject(project);
  // Back on the process engine, its first project byte is 'N', where the other engine's was 0.
  EXPECT_EQ(project[0], 'N');
  NX_DestroyEngine(other);
}

TEST_F(EnginesTest, ScanBuffersBelongToTheirEngine) {
  VXImage image{};
  image.width = image.height = 64;
  ASSERT_EQ(VX_CreateImage(&image), 0);
  VXRegion region{0, 0, 0, 16, 16, 4, 4};
  uint8_t summary[RECO_SUMMARY_BYTES] = {};
  summary[RECO_SUMMARY_MATCHES] = 1;
  NX_RecoVector(filled(0).data(), 256);
  NX_Write(REG_CATEGORY, 5);
  // The scan runs on the process engine, which holds one lesson of zeros under category 5.
  VX_RecoRegion(&image, &region, 0, 0, 64, 64, 16, 16, summary);
  // Builds a 3 x 3 category map from the current engine's scan and returns its first pixel.
  auto firstCategory = [] {
    VXImage map{};
    map.width = map.height = 3;
    VX_BuildTransform(MAP_CATEGORY, &map);
    const uint8_t first = map.pixels[0];
    VX_ReleaseImage(&map);
    return first;
  };
  OculonEngine* other = NX_CreateEngine(1);
  NX_SelectEngine(other);
  EXPECT_EQ(firstCategory(), 0) << "the new engine has no scan";
  NX_DestroyEngine(other);
  EXPECT_EQ(NX_EngineChips(), 1) << "destroying the current engine selects the process engine";
  EXPECT_EQ(firstCategory(), 5) << "the process engine's scan stays";
  VX_ReleaseImage(&image);
}

// What a thread's engine gives for a run of lessons and recognitions.
std::vector<uint16_t> lessonsAndAnswers(uint16_t seed) {
  std::vector<uint16_t> seen;
  NX_Init();
  for (uint16_t i = 0; i < 300; ++i) {
    std::vector<uint16_t> v(256);
    // Components stay below 251 and depend on the seed, so the two threads teach different
    // networks; for seed 0, i 0 and k 1 the component is 3.
    for (int k = 0; k < 256; ++k) v[k] = static_cast<uint16_t>((seed * 31 + i * 17 + k * (seed + 3)) % 251);
    seen.push_back(NX_RecoVector(v.data(), 256));
    seen.push_back(NX_Read(REG_LAST_DISTANCE));
    // Categories cycle from 1 to 7, shifted by the seed: i 0 gives 1 for seed 0 and 2 for seed 1.
    NX_Write(REG_CATEGORY, static_cast<uint16_t>(1 + (i + seed) % 7));
  }
  seen.push_back(NX_Read(REG_COMMITTED));
  return seen;
}

// Each sequence first runs alone on a fresh engine, one after the other; then both run at once on
// two threads, each on an engine it created and selected, and the results must match exactly.
TEST_F(EnginesTest, TwoThreadsOnTwoEnginesGetWhatEachGetsAlone) {
  std::vector<uint16_t> alone[2];
  for (uint16_t t = 0; t < 2; ++t) {
    OculonEngine* e = NX_CreateEngine(1);
    NX_SelectEngine(e);
    alone[t] = lessonsAndAnswers(t);
    NX_DestroyEngine(e);
  }
  std::vector<uint16_t> together[2];
  std::string failures[2];
  std::thread threads[2];
  for (uint16_t t = 0; t < 2; ++t)
    threads[t] = std::thread([t, &together, &failures] {
      OculonEngine* e = NX_CreateEngine(1);
      NX_SelectEngine(e);
      together[t] = lessonsAndAnswers(t);
      // The failure text is the thread's own.
      const std::string missing = "/nonexistent/" + std::to_string(t) + ".brn";
      // Each path holds its thread number, so a failure text shared between threads would show the
      // other thread's path.
      NX_LoadBRN(missing.c_str());
      failures[t] = NX_LastFileError();
      NX_DestroyEngine(e);
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(together[t], alone[t]) << "thread " << t;
    EXPECT_NE(failures[t].find("/nonexistent/" + std::to_string(t) + ".brn"), std::string::npos) << failures[t];
  }
  EXPECT_EQ(NX_Read(REG_COMMITTED), 0) << "the process engine was not touched";
}

}  // namespace
}  // namespace oculon::library::testing

namespace oculon::library::testing {
namespace {

// A chain of chips answers as one larger chip: counts, files and the join
// between chips.
class CascadeTest : public EnginesTest {
 protected:
  ScratchFolder folder;
  OculonEngine* chain = nullptr;
  // Destroys the previous chain before making the next, so a test can change the chip count; the
  // ASSERT returns only from this helper.
  void select(uint16_t chips) {
    if (chain != nullptr) NX_DestroyEngine(chain);
    chain = NX_CreateEngine(chips);
    ASSERT_NE(chain, nullptr) << chips << " chips";
    NX_SelectEngine(chain);
  }
  void TearDown() override {
    NX_DestroyEngine(chain);
    EnginesTest::TearDown();
  }
};

TEST_F(CascadeTest, EveryCountOfTheChipIsTheChains) {
  select(3);
  EXPECT_EQ(NX_EngineChips(), 3);
  // 6144 is 3 × 2048, the neurons of three chips.
  EXPECT_EQ(NX_Write(REG_MIN_INFLUENCE_FIELD, 2), 6144) << "before NX_Init too";
  EXPECT_EQ(NX_Init(), 6144);
  EXPECT_EQ(NX_Write(REG_RESET_POINTER, 0), 0);
  NeuronRecord r = neuron(5, 9);
  EXPECT_EQ(NX_WriteNeuron(6143, words(r)), 6144);
  EXPECT_EQ(NX_ReadNeuron(6143, words(r)), 6144);
  // Identifiers count from 1, so neuron 6143, the chain's last, reports 6144.
  EXPECT_EQ(r.identifier, 6144);
  NX_ReadNeuron(6144, words(r));
  EXPECT_EQ(r.category, 0xFFFF) << "past the last neuron of the chain";
  NX_Write(REG_FILL_CATEGORY, 7);
  EXPECT_EQ(NX_Read(REG_COMMITTED), 6144);
  EXPECT_EQ(NX_CreateEngine(0), nullptr);
  EXPECT_EQ(NX_CreateEngine(32), nullptr);
}

TEST_F(CascadeTest, LessonsCommitAcrossTheJoinBetweenChips) {
  select(2);
  NX_Init();
  NeuronRecord r = neuron(3, 0, 10);
  // Neurons 0 to 2046 fill all but the last neuron of the first chip, so the two lessons commit
  // neuron 2047 and then neuron 2048 on the second chip.
  for (uint16_t n = 0; n < 2047; ++n) NX_WriteNeuron(n, words(r));
  ASSERT_EQ(NX_Read(REG_COMMITTED), 2047);
  for (uint16_t v : {100, 200}) {
    NX_RecoVector(filled(v).data(), 256);
    NX_Write(REG_CATEGORY, v);
  }
  EXPECT_EQ(NX_Read(REG_COMMITTED), 2049);
  EXPECT_EQ(NX_RecoVector(filled(200).data(), 256), 200);
  EXPECT_EQ(NX_Read(REG_NEURON_ID), 2049) << "neuron 2048, the second chip's first";
}

TEST_F(CascadeTest, KnowledgeFilesHoldTheChainAndSmallerNetworksLoad) {
  const std::string one = folder.file("one.brn"), two = folder.file("two.brn");
  NX_RecoVector(filled(30).data(), 256);
  NX_Write(REG_CATEGORY, 6);
  ASSERT_EQ(NX_SaveBRN(one.c_str()), 1);
  select(2);
  NX_Init();
  EXPECT_EQ(NX_LoadBRN(one.c_str()), 1) << NX_LastFileError();
  EXPECT_STREQ(NX_LastFileError(), "") << "a smaller network's file is no fault";
  NX_Write(REG_FILL_CATEGORY, 4);
  EXPECT_EQ(NX_SaveBRN(two.c_str()), 4096);
  // 5174 bytes plus 520 per neuron: 5174 + 520 × 4096 = 2135094 for two chips, as 5174 + 520 ×
  // 2048 = 1070134 for one.
  EXPECT_EQ(readBytes(two).size(), 5174u + 520u * 4096u);
  uint16_t chips = 0;
  EXPECT_EQ(NX_CheckBRN(two.c_str(), &chips), 4096);
  EXPECT_EQ(chips, 2);
  NX_SelectEngine(nullptr);
  // The one-chip process engine refuses the two-chip file both when checking it and when loading
  // it.
  EXPECT_EQ(NX_CheckBRN(two.c_str(), nullptr), -1);
  EXPECT_EQ(NX_LoadBRN(two.c_str()), 0);
  EXPECT_NE(std::string(NX_LastFileError()).find("holds a network of 2 chips"), std::string::npos);
  EXPECT_EQ(NX_RecoVector(filled(30).data(), 256), 6) << "the process engine keeps its network";
}

}  // namespace
}  // namespace oculon::library::testing
