// Taking lessons, Forget and knowledge loads back: the network must read
// exactly as before, record by record, through the library's own
// NX_ReadNeuron and registers.
#include <gtest/gtest.h>

#include <functional>

#include "app/headless_view.h"
#include "app/library_for_tests.h"
#include "app/network_contents_for_tests.h"
#include "app/network_state.h"
#include "app/trainer.h"
#include "testing/scratch_files.h"

namespace roadmind {
namespace {

// Each test drives the library through a Trainer with a HeadlessView; SetUp starts the trainer.
class NetworkStateTest : public ::testing::Test {
 protected:
  OculonBinding& lib = library();
  HeadlessView view;
  Trainer trainer{lib, view};
  AppState& s = trainer.state();

  void SetUp() override { trainer.start(nullptr); }

  void teach(uint16_t value, uint16_t category) {
    // Every component gets the same value, so lessons differ only by that value and the category.
    s.featureVector.fill(value);
    trainer.learn(category);
  }
  LessonChange recordedLesson(uint16_t value, uint16_t category) {
    LessonChange change = LessonChange::begin(lib);
    teach(value, category);
    change.finish(lib);
    return change;
  }
  // What driving does between two commands: Expert steps broadcast other
  // views into the first free neuron and leave nearest-neighbour mode on.
  void driveExpert(uint16_t value) {
    std::array<uint16_t, 256> v;
    v.fill(value);
    lib.NX_Write(REG_STATUS, STATUS_KNN);
    lib.NX_RecoVector(v.data(), 256);
  }
  void loadKnowledgeOf(const std::function<void()>& lessons) {
    lessons();
    // The scratch folder holds the saved knowledge only for the length of this call.
    oculon::testing::ScratchFolder folder;
    const std::string path = folder.file("k.brn");
    ASSERT_GT(lib.NX_SaveBRN(path.c_str()), 0);
    // Forgets the network between save and load, so everything afterwards comes from the file.
    lib.NX_Write(REG_COMMITTED, 0);
    ASSERT_GT(lib.NX_LoadBRN(path.c_str()), 0);
  }
};

TEST_F(NetworkStateTest, UndoneLessonsLeaveEveryRecordAsBefore) {
  struct Case {
    const char* name;
    std::function<void()> before;
    uint16_t value, category;
  };
  const Case cases[] = {
      {"first lesson, into a neuron never used", [] {}, 100, 360},
      {"shrinks a neuron of another category", [&] { teach(0, 5); }, 10, 9},
      {"makes both neurons degenerate", [&] { teach(0, 5); }, 0, 9},
      {"the network already knows the view: nothing committed", [&] { teach(0, 5); }, 1, 5},
      {"after a knowledge load: the first free neuron has a number",
       [&] { loadKnowledgeOf([&] { teach(0, 5), teach(40, 15); }); }, 20, 25},
      {"after an Expert step", [&] { teach(0, 5), driveExpert(3); }, 60, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from trainer.start before building its own network.
    trainer.start(nullptr);
    c.before();
    const NetworkContents before = NetworkContents::read(lib);
    const LessonChange change = recordedLesson(c.value, c.category);
    const NetworkContents after = NetworkContents::read(lib);
    // Guards against a case whose lesson changes nothing, where undo and redo would pass
    // trivially.
    ASSERT_NE(difference(before, after), "") << "the lesson changed nothing";
    // Two rounds, each preceded by an Expert step that disturbs the first free neuron and the
    // status, show that undo and redo can be repeated and do not depend on what driving left.
    for (int round = 0; round < 2; ++round) {
      // Distinct values per round and direction (200 or 201 before undo, 210 or 211 before redo),
      // so each disturbance writes a different vector.
      driveExpert(static_cast<uint16_t>(200 + round));
      change.undo(lib);
      EXPECT_EQ(difference(before, NetworkContents::read(lib)), "") << "undo, round " << round;
      driveExpert(static_cast<uint16_t>(210 + round));
      change.redo(lib);
      EXPECT_EQ(difference(after, NetworkContents::read(lib)), "") << "redo, round " << round;
    }
  }
}

TEST_F(NetworkStateTest, LessonInAFullStoreRecordsOnlyTheShrunkNeuron) {
  // 2048 neurons, each a vector of its own far from the others.
  NeuronRecord r{};
  // Neuron i has one non-zero component, at i % 256, equal to 1000 + i; neurons 7 and 263 both use
  // component 7, with 1007 and 1263.
  for (int i = 0; i < OCULON_NEURONS; ++i) {
    r.context = 1;
    for (int k = 0; k < 256; ++k) r.components[k] = static_cast<uint16_t>(k == i % 256 ? 1000 + i : 0);
    r.influenceField = 100;
    // Categories are 1 + i % 300, so neuron 7's is 8, not 299.
    r.category = static_cast<uint16_t>(1 + i % 300);
    lib.NX_WriteNeuron(static_cast<uint16_t>(i), &r.context);
  }
  ASSERT_EQ(lib.NX_Read(REG_COMMITTED), OCULON_NEURONS);
  // Set by hand, since the neurons were written directly rather than taught.
  s.committedCount = OCULON_NEURONS;
  const NetworkContents before = NetworkContents::read(lib);
  // Near neuron 7 only (its component 7 is 1007; neuron 263's is 1263), of
  // another category.
  LessonChange change = LessonChange::begin(lib);
  s.featureVector.fill(0);
  // 1057 lies 50 from neuron 7's 1007 and 206 from neuron 263's 1263 in that component; every
  // other neuron differs by at least 1057 there.
  s.featureVector[7] = 1057;
  trainer.learn(299);
  change.finish(lib);
  // Only neuron 7's field changed, and begin recorded no whole neurons because no free neuron
  // exists.
  ASSERT_EQ(change.before().fields.size(), 1u);
  EXPECT_EQ(change.before().fields[0].index, 7);
  EXPECT_TRUE(change.before().neurons.empty()) << "a full store has no free neuron";
  change.undo(lib);
  EXPECT_EQ(difference(before, NetworkContents::read(lib)), "");
}

TEST_F(NetworkStateTest, RestoredImageGivesBackTheWholeNetwork) {
  struct Case {
    const char* name;
    std::function<void()> build;
  };
  const Case cases[] = {
      {"empty network", [] {}},
      {"taught network", [&] { teach(0, 5), teach(10, 9), teach(0, 7), driveExpert(9); }},
      {"loaded network with its project record and region",
       [&] {
         lib.NX_Write(REG_ROI_LEFT, 12);
         lib.NX_Write(REG_MIN_INFLUENCE_FIELD, 9);
         loadKnowledgeOf([&] { teach(0, 5), teach(90, 9); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trainer.start(nullptr);
    c.build();
    const NetworkContents before = NetworkContents::read(lib);
    const NetworkImage image = NetworkImage::capture(lib);
    // Before the restore the network is forgotten and taught, and its global context and a region
    // register are changed.
    trainer.forget();
    teach(33, 40);
    lib.NX_Write(REG_GLOBAL_CONTEXT, 3);
    lib.NX_Write(REG_ROI_TOP, 99);
    image.restore(lib);
    EXPECT_EQ(difference(before, NetworkContents::read(lib)), "");
    // committed(), counted from the kept records, must equal entry 4 of the registers read before.
    EXPECT_EQ(image.committed(), before.registers[4]);
  }
}

}  // namespace
}  // namespace roadmind
