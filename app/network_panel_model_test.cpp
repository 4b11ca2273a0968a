// The network panel's readings: what they say about the view and the
// network, checked against distances worked out here from the neurons'
// records, and that taking them leaves the engine as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "app/headless_view.h"
#include "app/library_for_tests.h"
#include "app/network_contents_for_tests.h"
#include "app/network_panel_model.h"
#include "app/trainer.h"

namespace roadmind {
namespace {

// The engine's read-out of the last vector, taken apart entry by entry.
struct ReadOut {
  // Five register words come first, then one triple of distance, category and neuron id per list
  // entry; comparing the whole vector catches a change in any register or entry.
  std::vector<uint16_t> words;
  static ReadOut read(OculonBinding& lib) {
    ReadOut r;
    // These registers are read before the list is drained, so they hold what the last recognition
    // left and not what draining it does.
    for (uint16_t reg : {REG_STATUS, REG_AUX_STATUS, REG_LAST_DISTANCE, REG_LAST_CATEGORY, REG_NEURON_ID})
      r.words.push_back(lib.NX_Read(reg));
    // The loop takes each read of REG_DISTANCE as the next list entry and stops only on 0xFFFF;
    // the triple holding that end mark is kept as well, so its category and id are compared too.
    for (;;) {
      const uint16_t d = lib.NX_Read(REG_DISTANCE);
      r.words.push_back(d);
      r.words.push_back(lib.NX_Read(REG_CATEGORY));
      r.words.push_back(lib.NX_Read(REG_NEURON_ID));
      if (d == 0xFFFF) break;
    }
    return r;
  }
};

// The trainer and the model work on the same library(), and `s` is the trainer's own state, so
// placing the car or setting featureVector changes what the trainer learns from; `view` is
// declared before `trainer`, which takes it by reference.
class NetworkPanelModelTest : public ::testing::Test {
 protected:
  HeadlessView view;
  Trainer trainer{library(), view};
  AppState& s = trainer.state();
  NetworkPanelModel model{library()};

  void SetUp() override {
    // A grey ring road on the green picture, so that views differ.
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) {
        // Squared distance from the centre (400, 300); a pixel is road when it lies strictly
        // between 190² and 250², e.g. (400, 80) gives 220² = 48400, inside the ring.
        const int d = (x - 400) * (x - 400) + (y - 300) * (y - 300);
        if (d > 190 * 190 && d < 250 * 250) {
          uint8_t* p = view.roadPixel(x, y);
          p[0] = p[1] = p[2] = 192;
        }
      }
    // Forget after start, so that each test begins with an empty network.
    trainer.start(nullptr);
    trainer.forget();
  }
  void placeCar(int16_t x, int16_t y, int16_t heading) {
    s.carX = x;
    s.carY = y;
    s.heading = heading;
    // Sets the pose and then extracts the feature vector, so s.featureVector is the view from that
    // pose, which learn() and the readings take.
    trainer.moveCar(heading, 0, false);
    trainer.extractFeatureVector();
  }
  // Lessons round the ring, some of them conflicting.
  void teachRing() {
    // Every place lies on the ring; (560, 140, 135) is taught 360 and then 15, and (400, 80, 90)
    // is taught 360 and then 10, so these pairs conflict.
    const struct {
      int16_t x, y, heading;
      uint16_t category;
    } lessons[] = {
        {400, 80, 90, 360},   {620, 300, 180, 360}, {400, 520, 270, 5},   {180, 300, 0, 355},
        {560, 140, 135, 360}, {560, 140, 135, 15},  {240, 460, 315, 345}, {400, 80, 90, 10},
    };
    for (const auto& l : lessons) {
      placeCar(l.x, l.y, l.heading);
      trainer.learn(l.category);
    }
  }
  static View randomView(uint32_t seed) {
    // A fixed seed gives the same 256 components, each 0 to 255, on every run, so a failure
    // repeats.
    std::mt19937 rng(seed);
    View v;
    for (uint16_t& c : v) c = static_cast<uint16_t>(rng() & 0xFF);
    return v;
  }
};

// 181 reads as 179° left because words above 180 count as negative turns; 0x8000 | 345 shows that
// the degenerate bit is dropped from the words and the caption; 725 reads as 5° right, one whole
// turn of 720 over.
TEST(TurnWordsTest, CategoriesReadAsTurns) {
  const struct {
    uint16_t category;
    const char* words;
    const char* caption;
    Turn turn;
  } cases[] = {
      {360, "straight on", "360 = straight on", Turn::Straight},
      {15, "turn right 15° per step", "15 = 15° right per step", Turn::Right},
      {355, "turn left 5° per step", "355 = 5° left per step", Turn::Left},
      {180, "turn right 180° per step", "180 = 180° right per step", Turn::Right},
      {181, "turn left 179° per step", "181 = 179° left per step", Turn::Left},
      {0x8000 | 345, "turn left 15° per step", "345 = 15° left per step", Turn::Left},
      {725, "turn right 5° per step", "725 = 5° right per step", Turn::Right},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(turnWords(c.category), c.words) << c.category;
    EXPECT_EQ(categoryCaption(c.category), c.caption) << c.category;
    EXPECT_EQ(turnOf(c.category), c.turn) << c.category;
  }
  EXPECT_EQ(lessonPreview(15, false), "Enter teaches: turn right 15° per step");
  EXPECT_EQ(lessonPreview(360, true), "Enter teaches: straight on, as every first lesson of an empty network");
}

// In `committed` the new neuron's number is committedBefore, 9; neurons 2 and 5 share a category,
// so they are named together, while neuron 4's word gains the degenerate bit (0x8005) and is
// reported as degenerate rather than as narrowed.
TEST(LessonReportTest, SaysWhatTheLessonChanged) {
  using F = NetworkPart::Field;
  LessonFacts fresh;
  fresh.number = 1;
  fresh.category = 360;
  fresh.firstOfEmptyNetwork = true;
  fresh.committedAfter = 1;
  fresh.newNeuronCategory = 360;

  LessonFacts committed;
  committed.number = 12;
  committed.category = 15;
  committed.committedBefore = 9;
  committed.committedAfter = 10;
  committed.newNeuronCategory = 15;
  committed.fieldsBefore = {F{2, {900, 360}}, F{4, {700, 5}}, F{5, {800, 360}}, F{7, {40, 355}}};
  committed.fieldsAfter = {F{2, {300, 360}}, F{4, {2, 0x8005}}, F{5, {500, 360}}, F{7, {30, 355}}};

  LessonFacts known;
  known.number = 13;
  known.category = 345;
  known.committedBefore = known.committedAfter = 10;
  known.knownBy = 3;

  LessonFacts degenerateNew = committed;
  degenerateNew.fieldsBefore = degenerateNew.fieldsAfter = {};
  degenerateNew.newNeuronCategory = 0x8000 | 15;

  // Neither a commit nor a neuron that knew the view: with 2048 committed the report says the
  // network is full.
  LessonFacts full = known;
  full.committedBefore = full.committedAfter = 2048;
  full.knownBy = -1;

  const std::pair<LessonFacts, const char*> cases[] = {
      {fresh, "Lesson 1: straight on, as every first lesson of an empty network - new neuron 0"},
      {committed,
       "Lesson 12: turn right 15° per step - new neuron 9; neurons 2 and 5 (straight on) narrowed; "
       "neuron 7 (turn left 5° per step) narrowed; neuron 4 became degenerate"},
      {known, "Lesson 13: turn left 15° per step - already known by neuron 3 - nothing new"},
      {degenerateNew, "Lesson 12: turn right 15° per step - new neuron 9 (degenerate)"},
      {full, "Lesson 13: turn left 15° per step - the network is full, nothing new"},
  };
  for (const auto& [facts, text] : cases) EXPECT_EQ(lessonReport(facts), text);
}

// Early fields were 32768 and 27935 with no word, so grass and the views
// beyond the picture's edge were known, and lessons at the edge became
// degenerate without a reason.
TEST(LessonReportTest, SaysWhenTheFieldIsWideAndWhyAndWhenTheViewIsOffThePicture) {
  LessonFacts first;
  first.number = 1;
  first.category = 360;
  first.firstOfEmptyNetwork = true;
  first.committedAfter = 1;
  first.newNeuronCategory = 360;
  // A field equal to the Largest field takes the wording of a first lesson; the block counts are
  // field / 192 rounded down, 32768 / 192 = 170 and 27935 / 192 = 145.
  first.newNeuronField = first.largestField = 32768;

  LessonFacts second = first;
  second.number = 2;
  second.category = 10;
  second.firstOfEmptyNetwork = false;
  second.committedBefore = 1;
  second.committedAfter = 2;
  second.newNeuronCategory = 10;
  second.newNeuronField = 27935;

  LessonFacts narrow = second;
  narrow.newNeuronField = 2100;
  // 2100 is 10 blocks of 192, below the 32 that make a field wide, so no field words are added.
  narrow.largestField = 2100;  // the Largest field made small: not wide however it was reached

  LessonFacts atTheEdge = narrow;
  // 0.62 is above kMostlyOffPicture (0.5), so the edge words appear, printed as 62 %.
  atTheEdge.offPicture = 0.62;

  const std::string firstText = lessonReport(first), secondText = lessonReport(second);
  EXPECT_EQ(firstText,
            "Lesson 1: straight on, as every first lesson of an empty network - new neuron 0; its field, 32768, is "
            "wide: the first lessons of an empty network take the Largest field when no other lesson lies nearer, "
            "so views with up to 170 of the 256 blocks changed from road to grass count as known; a smaller Largest "
            "field keeps them unknown");
  EXPECT_EQ(secondText,
            "Lesson 2: turn right 10° per step - new neuron 1; its field, 27935, is wide: it reaches as far as the "
            "nearest other lesson, so views with up to 145 of the 256 blocks changed from road to grass count as "
            "known; a smaller Largest field keeps them unknown");
  EXPECT_EQ(lessonReport(narrow), "Lesson 2: turn right 10° per step - new neuron 1");
  EXPECT_EQ(lessonReport(atTheEdge),
            "Lesson 2: turn right 10° per step - new neuron 1; the view lies 62 % beyond the picture's edge, where "
            "the edge's pixels repeat: such views look alike, so lessons there clash");
  EXPECT_TRUE(lessonPreview(10, false, 0.62).starts_with("Enter teaches: turn right 10° per step; the view lies 62 %"));
  EXPECT_EQ(fieldWords(2100, 32768), "");
  EXPECT_TRUE(fieldWords(32768, 32768).starts_with("a wide field: the Largest field"));
  EXPECT_TRUE(fieldWords(27935, 32768).starts_with("a wide field, as far as the nearest other lesson"));
}

// The oracle: every neuron's distance worked out from its record, the
// firing ones sorted as the engine hands them out.
std::vector<FiringNeuron> expectedFiring(const View& v, bool expert) {
  std::vector<FiringNeuron> out;
  const int committed = library().NX_Read(REG_COMMITTED);
  for (int i = 0; i < committed; ++i) {
    NeuronRecord r{};
    library().NX_ReadNeuron(static_cast<uint16_t>(i), &r.context);
    int d = 0;
    for (int k = 0; k < 256; ++k) d += std::abs(int{r.components[k]} - int{v[k]});
    if (expert || d < r.influenceField) out.push_back({i, r.category, static_cast<uint16_t>(d), r.influenceField});
  }
  // Ties in distance are ordered by the whole category word, and stable_sort keeps neurons of
  // equal distance and word in index order.
  std::stable_sort(out.begin(), out.end(), [](const FiringNeuron& a, const FiringNeuron& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.category < b.category;
  });
  return out;
}

// Only the first kFiringShown (8) entries are compared one by one, but the state below is worked
// out from the full list.
void expectReading(const PanelReading& r, const View& v, bool expert, const char* when) {
  const std::vector<FiringNeuron> want = expectedFiring(v, expert);
  ASSERT_EQ(r.firing.size(), std::min<size_t>(want.size(), kFiringShown)) << when;
  for (size_t i = 0; i < r.firing.size(); ++i) {
    EXPECT_EQ(r.firing[i].index, want[i].index) << when << " entry " << i;
    EXPECT_EQ(r.firing[i].category, want[i].category) << when << " entry " << i;
    EXPECT_EQ(r.firing[i].distance, want[i].distance) << when << " entry " << i;
    EXPECT_EQ(r.firing[i].field, want[i].field) << when << " entry " << i;
  }
  // Trainee: the firing neurons agree or not.  Expert, where every neuron
  // answers: neurons of another category as near as the nearest, or the
  // view inside the nearest neuron's field or beyond it.
  const bool agree = std::all_of(want.begin(), want.end(), [&](const FiringNeuron& f) {
    return f.category == want.front().category || (expert && f.distance != want.front().distance);
  });
  AnswerState state = want.empty() ? AnswerState::Unknown : agree ? AnswerState::Known : AnswerState::Uncertain;
  // A Guess is a distance at or beyond the nearest field, the same strict bound under which a
  // Trainee neuron fires.
  if (expert && state == AnswerState::Known && want.front().distance >= want.front().field) state = AnswerState::Guess;
  EXPECT_EQ(r.state, state) << when;
  EXPECT_EQ(r.expert, expert) << when;
  if (!want.empty()) {
    NeuronRecord best{};
    library().NX_ReadNeuron(static_cast<uint16_t>(want.front().index), &best.context);
    // The prototype shown must be the components of the answering neuron as the engine holds it.
    EXPECT_TRUE(std::equal(r.bestPrototype.begin(), r.bestPrototype.end(), best.components)) << when;
    EXPECT_EQ(r.answerWords(), turnWords(want.front().category)) << when;
  } else {
    EXPECT_EQ(r.answerWords(), "I don't know this view") << when;
  }
  EXPECT_TRUE(std::equal(r.view.begin(), r.view.end(), v.begin())) << when;
}

// For each mode, each place is checked twice: after readNetwork on the placed view, and after
// readStep on the view of the step that follows; (400, 300) is the ring's centre, off the road.
TEST_F(NetworkPanelModelTest, ReadingsListTheFiringNeuronsNearestFirst) {
  teachRing();
  for (bool expert : {false, true}) {
    SCOPED_TRACE(expert ? "Expert" : "Trainee");
    view.expert = expert;
    const struct { int16_t x, y, heading; } places[] = {{400, 80, 90}, {560, 140, 135}, {400, 300, 0}, {630, 310, 180}};
    for (const auto& p : places) {
      placeCar(p.x, p.y, p.heading);
      model.readNetwork(s.featureVector, expert);
      expectReading(model.reading(), s.featureVector, expert, "after reading the network");
      trainer.nextMove();
      model.readStep(s.featureVector);
      expectReading(model.reading(), s.featureVector, expert, "after a step");
    }
  }
}

// The same step is driven twice from the same pose, first without the panel, then with readStep
// after it, and the register read-out and the network must match exactly.
TEST_F(NetworkPanelModelTest, ReadingAStepLeavesTheEngineAsTheStepLeftIt) {
  teachRing();
  // readStep recognises against the records as last read, so the network is read once after the
  // lessons.
  model.readNetwork(s.featureVector, false);
  for (bool expert : {false, true}) {
    SCOPED_TRACE(expert ? "Expert" : "Trainee");
    view.expert = expert;
    placeCar(560, 140, 135);
    const CarPose start = trainer.pose();
    trainer.nextMove();
    const ReadOut plain = ReadOut::read(library());
    const NetworkContents plainNetwork = NetworkContents::read(library());

    trainer.setPose(start);
    trainer.nextMove();
    model.readStep(s.featureVector);
    EXPECT_FALSE(model.reading().firing.empty());
    EXPECT_EQ(ReadOut::read(library()).words, plain.words);
    EXPECT_EQ(difference(plainNetwork, NetworkContents::read(library())), "");
  }
}

TEST_F(NetworkPanelModelTest, ReadingTheNetworkKeepsEveryNeuronAndRegister) {
  teachRing();
  // The first free neuron holds the last lesson's view; the panel's own
  // recognition of another view writes that one into it.
  const View other = randomView(7);
  // The neuron at index `committed` is the first free one; `other` differs from what it holds, so
  // a recognition that wrote into it and did not put it back would show in the difference.
  const int ready = library().NX_Read(REG_COMMITTED);
  ASSERT_LT(ready, OCULON_NEURONS);
  const NeuronRecord before = readNeuron(library(), ready);
  ASSERT_FALSE(std::equal(other.begin(), other.end(), before.components));
  // An odd marker in REG_AUX_STATUS shows whether the panel's recognition puts the status words
  // back.
  library().NX_Write(REG_AUX_STATUS, 0x1230);
  for (bool expert : {false, true}) {
    const NetworkContents was = NetworkContents::read(library());
    const uint16_t aux = library().NX_Read(REG_AUX_STATUS);
    model.readNetwork(other, expert);
    EXPECT_EQ(difference(was, NetworkContents::read(library())), "") << expert;
    EXPECT_EQ(library().NX_Read(REG_AUX_STATUS), aux);
    // nearestNeuronOfCategory must leave the network as it found it, like readNetwork.
    const int found = nearestNeuronOfCategory(library(), other, 360);
    EXPECT_EQ(difference(was, NetworkContents::read(library())), "") << expert;
    EXPECT_EQ(found, -1) << "a random view is far from every lesson";
  }
}

TEST_F(NetworkPanelModelTest, NearestNeuronOfTheTaughtCategory) {
  View a, b, c;
  // a and b differ by 200 in each of 256 components, 51200; c differs from each by 100, 25600,
  // which lies inside both fields.
  a.fill(0);  // 51200 from b: beyond the largest field of 32768
  b.fill(200);
  c.fill(100);  // 25600 from both
  for (const auto& [v, category] : {std::pair{a, 360}, {b, 15}, {c, 15}}) {
    s.featureVector = v;
    trainer.learn(static_cast<uint16_t>(category));
  }
  // c, taught as 15, is already inside neuron 1's field, so nothing is committed; neuron 0 (360)
  // fires on it too and is narrowed to 25600.
  ASSERT_EQ(library().NX_Read(REG_COMMITTED), 2) << "neuron 1 knew c already";
  EXPECT_EQ(nearestNeuronOfCategory(library(), c, 15), 1);
  EXPECT_EQ(nearestNeuronOfCategory(library(), a, 360), 0);
  // c lies at exactly 25600 from neuron 0, and firing needs a distance strictly below the field.
  EXPECT_EQ(nearestNeuronOfCategory(library(), c, 360), -1) << "c narrowed neuron 0 to its distance";
  EXPECT_EQ(nearestNeuronOfCategory(library(), b, 77), -1);
}

// x taught 360 and then 5 makes two degenerate neurons; z taught twice commits once, so four
// neurons are committed, listed left, straight, right: 345, 360, 5, 15.
TEST_F(NetworkPanelModelTest, HoldingsGroupLeftStraightRightWithTheDegenerate) {
  const View x = randomView(1), y = randomView(2), z = randomView(3);
  auto teach = [&](const View& v, uint16_t category) {
    s.featureVector = v;
    trainer.learn(category);
  };
  teach(x, 360);
  teach(x, 5);  // the same view again: both neurons degenerate
  teach(y, 15);
  teach(z, 345);
  teach(z, 345);
  model.readNetwork(x, false);
  const NetworkHoldings& h = model.holdings();
  EXPECT_EQ(h.committed, 4);
  EXPECT_EQ(h.degenerate, 2);
  const std::vector<std::tuple<uint16_t, int, int>> want = {{345, 1, 0}, {360, 1, 1}, {5, 1, 1}, {15, 1, 0}};
  ASSERT_EQ(h.categories.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(h.categories[i].category, std::get<0>(want[i])) << i;
    EXPECT_EQ(h.categories[i].neurons, std::get<1>(want[i])) << i;
    EXPECT_EQ(h.categories[i].degenerate, std::get<2>(want[i])) << i;
  }
  // Both x neurons fire at distance 0; the tie is broken by word, 0x8005 before 0x8168 (360 with
  // the degenerate bit), so "turn right 5°" is named first.
  EXPECT_EQ(model.reading().state, AnswerState::Uncertain);
  EXPECT_EQ(model.reading().stateWords(), "uncertain: turn right 5° per step (degenerate) or straight on (degenerate)");
}

// In Expert every neuron answers, so "firing" and "uncertain" say nothing:
// the answer is sure inside the nearest neuron's field, a guess beyond it,
// and uncertain only when another category is as near.  The panel showed 8
// "firing" neurons and "uncertain" on a straight at distance 0.
TEST_F(NetworkPanelModelTest, ExpertCertaintyComesFromTheDistance) {
  View a, b, c;
  a.fill(10);
  // a and b differ by 190 in each component, 48640; c differs by 95, 24320 from each.
  b.fill(200);  // 48640 from a: beyond every field
  c.fill(105);  // 24320 from both
  auto teach = [&](const View& v, uint16_t category) {
    s.featureVector = v;
    trainer.learn(category);
  };
  teach(a, 360);
  teach(b, 15);
  View near = a;
  near[0] = 14;  // 4 from a, inside its field
  const struct {
    const char* name;
    View view;
    AnswerState state;
    const char* words;
  } cases[] = {
      {"on a lesson", a, AnswerState::Known, "sure: the view lies inside the field of neuron 0 (straight on)"},
      {"near a lesson", near, AnswerState::Known, "sure: the view lies inside the field of neuron 0 (straight on)"},
      {"between two lessons", c, AnswerState::Uncertain,
       "uncertain: turn right 15° per step or straight on, equally near"},
  };
  for (const auto& k : cases) {
    model.readNetwork(k.view, true);
    EXPECT_TRUE(model.reading().expert) << k.name;
    EXPECT_EQ(model.reading().state, k.state) << k.name;
    EXPECT_EQ(model.reading().stateWords(), k.words) << k.name;
  }
  // Narrow neuron 0 with a lesson of another category close by, so that a
  // view can lie beyond its field and still be nearest to it.
  View narrowing = a;
  // 40 components differ by 50, 2000; taught as 345, this fires neuron 0 of another category and
  // narrows it to 2000.
  for (int i = 0; i < 40; ++i) narrowing[i] = 60;  // 2000 from a
  teach(narrowing, 345);
  ASSERT_EQ(readNeuron(library(), 0).influenceField, 2000);
  View far = a;
  // 41 components differ from a by 50, 2050; from the narrowing view the first 40 add another
  // 2000, 4050, so neuron 0 is still the nearest but lies beyond its field of 2000.
  for (int i = 215; i < 256; ++i) far[i] = 60;  // 2050 from a, 4050 from the narrowing lesson
  model.readNetwork(far, true);
  EXPECT_EQ(model.reading().firing.front().index, 0);
  EXPECT_EQ(model.reading().state, AnswerState::Guess);
  EXPECT_EQ(model.reading().stateWords(), "a guess: the nearest lesson, neuron 0 (straight on), lies beyond its field");
  model.readNetwork(far, false);
  EXPECT_FALSE(model.reading().expert);
  EXPECT_EQ(model.reading().stateWords(), "unknown") << "Trainee does not guess";
}

}  // namespace
}  // namespace roadmind
