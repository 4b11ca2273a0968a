// oculon info: the facts of a knowledge file, as text and as JSON.
#include <nlohmann/json.hpp>

#include <cstring>

#include "tools/oculon/cli_test_support.h"

namespace oculon::cli::testing {
namespace {

using nlohmann::json;

// Fixture for the `info` tests: a scratch folder and the knowledge file each test saves and then
// inspects; folder is declared before file because members are set up in declaration order and
// file's path comes from folder.
class InfoCommandTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  const std::string file = folder.file("net.brn");

  // Five neurons over three categories and three contexts, one of them
  // degenerate; fields 10 to 50; the largest-difference norm; named.
  void saveMixedNetwork() {
    // Fields 40, 10, 50, 20, 30 sort to 10..50 with median 30; category 9 is counted once though
    // one of its neurons carries CATEGORY_DEGENERATE, so info strips the flag when grouping; the
    // neurons given no fourth argument make context 1 hold three.
    saveNetwork(file, {neuron(7, {1}, 40), neuron(9 | CATEGORY_DEGENERATE, {2}, 10, 2), neuron(7, {3}, 50),
                       neuron(12, {4}, 20, 3), neuron(9, {5}, 30)});
    // The project record is read, edited and written back before saving, so the file carries the
    // name, the category name and the registers set below.
    ProjectRecord p{};
    NX_ReadProject(reinterpret_cast<uint8_t*>(&p));
    // The trailing \x01 byte is kept raw in JSON but shown escaped as \\x01 in the text output.
    std::memcpy(p.projectName, "Roads, north       \x01", 20);
    // Stored as Latin-1, this name must come out as UTF-8 "Left é" in both outputs.
    std::memcpy(p.categoryNames[7], "Left \xe9", 6);  // Latin-1 e acute
    NX_WriteProject(reinterpret_cast<const uint8_t*>(&p));
    // Global context 1 with the CONTEXT_MAX_NORM bit is what makes norm read "largest"; without
    // the bit it reads "sum".
    NX_Write(REG_GLOBAL_CONTEXT, 1 | CONTEXT_MAX_NORM);
    NX_Write(REG_ROI_WIDTH, 48);
    // The save returns the count of neurons written, here 5.
    ASSERT_EQ(NX_SaveBRN(file.c_str()), 5);
  }
};

TEST_F(InfoCommandTest, JsonCountsNeuronsPerCategoryFieldsContextsAndNorm) {
  saveMixedNetwork();
  const ToolRun run = runTool({"info", "--json", file});
  ASSERT_EQ(run.status, 0) << run.err;
  const json j = json::parse(run.out);
  EXPECT_EQ(j["neurons"], 5);
  EXPECT_EQ(j["degenerate"], 1);
  EXPECT_EQ(j["categories"], json::parse(R"([
      {"category": 7, "neurons": 2, "degenerate": 0, "name": "Left é"},
      {"category": 9, "neurons": 2, "degenerate": 1},
      {"category": 12, "neurons": 1, "degenerate": 0}])"));
  EXPECT_EQ(j["influence_field"], json::parse(R"({"smallest": 10, "median": 30, "largest": 50})"));
  EXPECT_EQ(j["contexts"], json::parse(R"([{"context": 1, "neurons": 3}, {"context": 2, "neurons": 1},
                                           {"context": 3, "neurons": 1}])"));
  EXPECT_EQ(j["norm"], "largest");
  EXPECT_EQ(j["global_context"], 1);
  EXPECT_EQ(j["project"]["name"], "Roads, north       \x01");
  EXPECT_EQ(j["region"]["width"], 48);
}

TEST_F(InfoCommandTest, TextShowsTheSameFacts) {
  saveMixedNetwork();
  const ToolRun run = runTool({"info", file});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* expected :
       {"neurons: 5 (1 degenerate)", "  category 7 \"Left é\": 2 neurons", "  category 9: 2 neurons (1 degenerate)",
        "influence fields: smallest 10, median 30, largest 50", "contexts: 3", "  context 2: 1 neuron",
        "norm: largest difference (global context 1)", "project: \"Roads, north       \\x01\""})
    EXPECT_NE(run.out.find(std::string(expected) + "\n"), std::string::npos) << expected << "\n" << run.out;
}

// Four fields sort to 10, 20, 30, 40; the lower of the two middle ones, 20, is the median. No
// CONTEXT_MAX_NORM is set, so the norm is "sum".
TEST_F(InfoCommandTest, MedianOfAnEvenCountIsTheLowerMiddleField) {
  saveNetwork(file, {neuron(1, {1}, 40), neuron(1, {2}, 10), neuron(2, {3}, 30), neuron(2, {4}, 20)});
  const json j = json::parse(runTool({"info", "--json", file}).out);
  EXPECT_EQ(j["influence_field"]["median"], 20);
  EXPECT_EQ(j["norm"], "sum");
}

// Initialising the engine and project before saving gives a file with no neurons.
TEST_F(InfoCommandTest, EmptyNetworkHasNoFields) {
  NX_Init();
  NX_InitProject();
  NX_SaveBRN(file.c_str());
  const ToolRun run = runTool({"info", "--json", file});
  ASSERT_EQ(run.status, 0) << run.err;
  const json j = json::parse(run.out);
  EXPECT_EQ(j["neurons"], 0);
  // With no neurons the fields are null and categories an empty array, not absent.
  EXPECT_TRUE(j["influence_field"].is_null());
  EXPECT_EQ(j["categories"], json::array());
  EXPECT_NE(runTool({"info", file}).out.find("influence fields: none\n"), std::string::npos);
}

// Names padded with NULs showed as twenty \x00, and in --json some
// categories had a name of NULs where blank ones had none.
TEST_F(InfoCommandTest, NamesPaddedWithNulsAreTextAndEmptyWhenEmpty) {
  // Category 3's name is all NULs and category 4's is "Right" followed by NULs: trailing NULs must
  // be dropped, and an all-NUL name treated as no name.
  saveNetwork(file, {neuron(3, {1}, 40), neuron(4, {2}, 40)});
  ProjectRecord p{};
  NX_ReadProject(reinterpret_cast<uint8_t*>(&p));
  std::memset(p.projectName, 0, sizeof p.projectName);
  std::memset(p.categoryNames[3], 0, sizeof p.categoryNames[3]);
  std::memcpy(p.categoryNames[4], "Right\0\0\0", 8);
  NX_WriteProject(reinterpret_cast<const uint8_t*>(&p));
  ASSERT_EQ(NX_SaveBRN(file.c_str()), 2);

  ToolRun run = runTool({"info", file});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("\\x00"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  category 3: 1 neuron\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  category 4 \"Right\": 1 neuron\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("project: \"\"\n"), std::string::npos) << run.out;

  run = runTool({"info", "--json", file});
  ASSERT_EQ(run.status, 0) << run.err;
  const json j = json::parse(run.out);
  EXPECT_EQ(j["categories"], json::parse(R"([{"category": 3, "neurons": 1, "degenerate": 0},
      {"category": 4, "neurons": 1, "degenerate": 0, "name": "Right"}])"));
  EXPECT_EQ(j["project"]["name"], "");
  // No entry in category_names may carry an empty name; blank ones are left out.
  for (const json& named : j["project"]["category_names"]) EXPECT_NE(named["name"], "") << named;
}

// A file of more than one chip was refused; info names the chips of every
// file, and counts the neurons on both sides of a join.
TEST_F(InfoCommandTest, ChipsAndTheirRoomAreShown) {
  // One chip holds 2 neurons; three chips hold 2 * OCULON_NEURONS + 1, filling two chips and one
  // neuron of the third.
  for (const uint16_t chips : {1, 3}) {
    const size_t neurons = chips == 1 ? 2 : 2 * OCULON_NEURONS + 1;
    {
      ChainOfChips chain(chips);
      NX_Init();
      NX_InitProject();
      for (size_t i = 0; i < neurons; ++i) {
        // Neurons below 2 * OCULON_NEURONS are category 1 and the rest category 2, so the last
        // category has 2 neurons in one chip and 1 in three; each gets a distinct component value.
        NeuronRecord n = neuron(static_cast<uint16_t>(i < 2 * OCULON_NEURONS ? 1 : 2), {static_cast<uint16_t>(i)}, 5);
        NX_WriteNeuron(static_cast<uint16_t>(i), words(n));
      }
      ASSERT_EQ(NX_SaveBRN(file.c_str()), neurons);
    }
    ToolRun run = runTool({"info", "--json", file});
    ASSERT_EQ(run.status, 0) << run.err;
    const json j = json::parse(run.out);
    EXPECT_EQ(j["chips"], chips);
    // Capacity is chips times OCULON_NEURONS, whatever number of neurons is used.
    EXPECT_EQ(j["capacity"], chips * OCULON_NEURONS);
    EXPECT_EQ(j["neurons"], neurons);
    EXPECT_EQ(j["categories"].back()["neurons"], chips == 1 ? 2 : 1);
    run = runTool({"info", file});
    EXPECT_EQ(lines(run.out).at(0),
              "chips: " + std::to_string(chips) + " (room for " + std::to_string(chips * OCULON_NEURONS) + " neurons)");
  }
}

}  // namespace
}  // namespace oculon::cli::testing
