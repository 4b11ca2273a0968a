// Recognition with lower bounds on real data: Fashion-MNIST block averages
// and views of the demonstration road, stores that the bounds prune hard.
// Two engines hold the same neurons, one with bounds and one without; every
// answer, read-out, lesson and batch record must be the same, and the first
// few hundred must be what the reference engine gives.
#include <cstring>

#include "library/current_engine.h"
#include "library/library_test_support.h"
#include "testing/real_data.h"
#include "testing/reference/reference_library.h"

namespace oculon::library::testing {
namespace {

using oculon::reference::ReferenceLibrary;
using oculon::testing::FashionMnist;

// The library's entry points on the selected engine, under the names the
// reference engine gives them, so that one sequence drives either.
struct Library {
  uint16_t NX_Read(uint16_t reg) { return ::NX_Read(reg); }
  int32_t NX_Write(uint16_t reg, uint16_t value) { return ::NX_Write(reg, value); }
  uint16_t NX_RecoVector(const uint16_t* v, uint16_t count) { return ::NX_RecoVector(v, count); }
  uint16_t NX_RecoVectors(uint16_t* records, uint16_t count, uint8_t* summary) {
    return ::NX_RecoVectors(records, count, summary);
  }
  int32_t NX_WriteNeuron(uint16_t index, const uint16_t* record) { return ::NX_WriteNeuron(index, record); }
};

const FashionMnist& fashion() {
  static const std::optional<FashionMnist> set = oculon::testing::loadFashionMnist();
  if (!set) throw std::runtime_error("Fashion-MNIST is missing: install the Debian package dataset-fashion-mnist");
  return *set;
}

// Two engines of `chips` chips: `bounded` recognises with lower bounds,
// `plain` without.
class TwoEngines {
 public:
  explicit TwoEngines(int chips)
      : bounded_(NX_CreateEngine(static_cast<uint16_t>(chips))), plain_(NX_CreateEngine(static_cast<uint16_t>(chips))) {
    for (OculonEngine* e : {bounded_, plain_}) {
      NX_SelectEngine(e);
      NX_Init();
    }
    currentEngine().core.setPruning(false);
  }
  ~TwoEngines() {
    NX_DestroyEngine(bounded_);
    NX_DestroyEngine(plain_);
    NX_SelectEngine(nullptr);
  }
  // Runs `step` on both engines and returns what each gave.
  template <typename Step>
  std::pair<std::vector<uint16_t>, std::vector<uint16_t>> both(Step step) {
    std::vector<uint16_t> seen[2];
    OculonEngine* engines[2] = {bounded_, plain_};
    for (int i = 0; i < 2; ++i) {
      NX_SelectEngine(engines[i]);
      step(seen[i]);
    }
    return {seen[0], seen[1]};
  }
  void selectBounded() { NX_SelectEngine(bounded_); }
  long compared() {
    selectBounded();
    return currentEngine().core.lastComputed();
  }

 private:
  OculonEngine* bounded_;
  OculonEngine* plain_;
};

// Recognises views one at a time and reads out four best matches, with a
// lesson now and then; everything read goes into `seen`.
std::vector<VectorRecord> records(const std::vector<uint16_t>& views, size_t count) {
  std::vector<VectorRecord> out(count);
  for (size_t i = 0; i < count; ++i) std::copy_n(views.data() + i * 256, 256, out[i].components);
  return out;
}

template <typename Api>
void recogniseViews(Api& api, const std::vector<uint16_t>& views, size_t count, uint16_t status,
                    std::vector<uint16_t>& seen) {
  for (size_t i = 0; i < count; ++i) {
    api.NX_Write(REG_STATUS, status);
    const uint16_t* v = views.data() + (i % (views.size() / 256)) * 256;
    seen.push_back(api.NX_RecoVector(v, 256));
    for (uint16_t reg : {REG_LAST_DISTANCE, REG_STATUS, REG_NEURON_ID}) seen.push_back(api.NX_Read(reg));
    for (int j = 0; j < 3; ++j)
      for (uint16_t reg : {REG_DISTANCE, REG_CATEGORY, REG_NEURON_ID}) seen.push_back(api.NX_Read(reg));
    if (i % 97 == 0) {
      api.NX_RecoVector(v, 256);
      api.NX_Write(REG_CATEGORY, static_cast<uint16_t>(1 + i % 10));
      seen.push_back(api.NX_Read(REG_COMMITTED));
    }
  }
}

template <typename Api>
void storeViews(Api& api, const std::vector<uint16_t>& views, const std::vector<uint8_t>& labels, size_t count,
                uint16_t field) {
  NeuronRecord r{};
  for (size_t n = 0; n < count; ++n) {
    r.context = 1;
    std::copy_n(views.data() + n * 256, 256, r.components);
    r.influenceField = field;
    r.category = static_cast<uint16_t>(labels[n] + 1);
    api.NX_WriteNeuron(static_cast<uint16_t>(n), &r.context);
  }
}

// Recognises a batch of `count` views with five matches a record; the
// records as they come back go into `seen`.
template <typename Api>
void recogniseBatch(Api& api, const std::vector<uint16_t>& views, size_t count, uint16_t status,
                    std::vector<uint16_t>& seen) {
  api.NX_Write(REG_STATUS, status);
  auto batch = records(views, count);
  std::vector<uint8_t> summary(RECO_SUMMARY_BYTES, 0);
  summary[RECO_SUMMARY_MATCHES] = 5;
  seen.push_back(api.NX_RecoVectors(words(batch), static_cast<uint16_t>(batch.size()), summary.data()));
  const uint16_t* w = words(batch);
  seen.insert(seen.end(), w, w + batch.size() * 284);
}

// What the reference engine answers, the same steps on the same store, for
// the first `checked` views one at a time and in a batch.
void expectTheReferenceAnswers(const std::vector<uint16_t>& bounded, const std::vector<uint16_t>& boundedBatch,
                               int chips, size_t stored, uint16_t field, uint16_t status, size_t checked,
                               const char* name) {
  const FashionMnist& set = fashion();
  ReferenceLibrary reference(static_cast<uint16_t>(chips));
  reference.NX_Init();
  storeViews(reference, set.train, set.trainLabels, stored, field);
  std::vector<uint16_t> seen;
  recogniseViews(reference, set.test, checked, status, seen);
  ASSERT_LE(seen.size(), bounded.size());
  EXPECT_TRUE(std::equal(seen.begin(), seen.end(), bounded.begin())) << name << ": views against the reference";
  std::vector<uint16_t> batch;
  recogniseBatch(reference, set.test, checked, status, batch);
  // Past the count, record for record.
  EXPECT_TRUE(std::equal(batch.begin() + 1, batch.end(), boundedBatch.begin() + 1))
      << name << ": batch records against the reference";
}

TEST(RealDataTest, FashionViewsGetTheSameAnswersWithBoundsAsWithout) {
  const FashionMnist& set = fashion();
  struct Case {
    const char* name;
    int chips;
    size_t stored;
    uint16_t status, field;
  };
  const Case cases[] = {
      {"one chip, nearest neighbour", 1, 2048, STATUS_KNN, 0x4000},
      {"one chip, radial basis", 1, 2048, 0, 1500},
      {"three chips, nearest neighbour", 3, 6144, STATUS_KNN, 0x4000},
      {"three chips, radial basis", 3, 6144, 0, 1200},
  };
  for (const Case& c : cases) {
    TwoEngines engines(c.chips);
    Library library;
    engines.both([&](std::vector<uint16_t>&) { storeViews(library, set.train, set.trainLabels, c.stored, c.field); });
    const auto [bounded, plain] =
        engines.both([&](std::vector<uint16_t>& seen) { recogniseViews(library, set.test, 1500, c.status, seen); });
    EXPECT_EQ(bounded, plain) << c.name;
    const auto [batchBounded, batchPlain] =
        engines.both([&](std::vector<uint16_t>& seen) { recogniseBatch(library, set.test, 1500, c.status, seen); });
    EXPECT_EQ(batchBounded, batchPlain) << c.name << ", batch";
    EXPECT_LT(engines.compared() * 4, static_cast<long>(c.stored) * 1500) << c.name << ": the bounds must prune";
    expectTheReferenceAnswers(bounded, batchBounded, c.chips, c.stored, c.field, c.status, 400, c.name);
  }
}

#ifdef OCULON_DEMO_ROAD
TEST(RealDataTest, TheDemonstrationRoadGetsTheSameScanAndViewsWithBoundsAsWithout) {
  VXImage road{};
  ASSERT_NE(JPEGFileToVX(OCULON_DEMO_ROAD, &road), 1) << OCULON_DEMO_ROAD;
  TwoEngines engines(1);
  Library library;
  // Its left half taught as category 1 and its right half as 2, which fills
  // the store.
  engines.both([&](std::vector<uint16_t>&) { oculon::testing::teachRoadHalves(road); });
  const auto [scanBounded, scanPlain] = engines.both([&](std::vector<uint16_t>& seen) {
    seen.push_back(NX_Read(REG_COMMITTED));
    NX_Write(REG_STATUS, 0);
    VXRegion region{0, 0, 0, 48, 48, 3, 3};
    std::vector<uint8_t> summary(RECO_SUMMARY_BYTES, 0);
    summary[RECO_SUMMARY_MATCHES] = 3;
    seen.push_back(VX_RecoRegion(&road, &region, 0, 0, road.width, road.height, 8, 8, summary.data()));
    seen.insert(seen.end(), summary.begin(), summary.end());
    for (uint16_t type : {MAP_STATUS, MAP_DISTANCE, MAP_CATEGORY, MAP_IDENTIFIER}) {
      VXImage map{};
      map.width = road.aux1;
      map.height = road.aux2;
      VX_BuildTransform(type, &map);
      seen.insert(seen.end(), map.pixels, map.pixels + static_cast<size_t>(map.stride) * map.height);
      VX_ReleaseImage(&map);
    }
  });
  EXPECT_EQ(scanBounded, scanPlain);
  // The reference engine takes the taught store neuron by neuron.
  ReferenceLibrary reference;
  reference.NX_Init();
  engines.selectBounded();
  for (uint16_t reg : {REG_MIN_INFLUENCE_FIELD, REG_MAX_INFLUENCE_FIELD, REG_GLOBAL_CONTEXT})
    reference.NX_Write(reg, NX_Read(reg));
  for (uint16_t n = 0, committed = NX_Read(REG_COMMITTED); n < committed; ++n) {
    NeuronRecord r{};
    NX_ReadNeuron(n, &r.context);
    reference.NX_WriteNeuron(n, &r.context);
  }
  ASSERT_EQ(reference.NX_Read(REG_COMMITTED), NX_Read(REG_COMMITTED));
  const std::vector<uint16_t> views = oculon::testing::roadViews(road, 2000, 7);
  for (uint16_t status : {uint16_t{0}, uint16_t{STATUS_KNN}}) {
    const auto [bounded, plain] =
        engines.both([&](std::vector<uint16_t>& seen) { recogniseViews(library, views, 2000, status, seen); });
    EXPECT_EQ(bounded, plain) << "status " << status;
    std::vector<uint16_t> seen;
    recogniseViews(reference, views, 2000, status, seen);
    EXPECT_EQ(bounded, seen) << "status " << status << " against the reference";
  }
  VX_ReleaseImage(&road);
}
#endif

}  // namespace
}  // namespace oculon::library::testing
