// oculon export and import: knowledge files to CSV and back, byte for byte.
#include <cstring>
#include <functional>

#include "tools/oculon/cli_test_support.h"

namespace oculon::cli::testing {
namespace {

// Networks whose files must come back byte for byte; each saves one to PATH.
struct Network {
  // Printed as the parameter and used as the test-name suffix.
  const char* name;
  // Writes the network to the given path. Some entries assert inside, which ends that function
  // early on failure.
  std::function<void(const std::string&)> save;
};

// Sends a vector of OCULON_COMPONENTS copies of `value`, then writes `category` to REG_CATEGORY.
// saveTaughtNetwork's three calls must leave three neurons, as its final assert checks.
void teach(uint16_t category, uint16_t value) {
  std::vector<uint16_t> v(OCULON_COMPONENTS, value);
  NX_RecoVector(v.data(), OCULON_COMPONENTS);
  NX_Write(REG_CATEGORY, category);
}

// Lessons, a last vector left in the free neuron, every register a file
// holds off its reset value, and names that need escaping.
void saveTaughtNetwork(const std::string& path) {
  NX_Init();
  NX_InitProject();
  // Set away from its reset value so that the file holds a register the export must carry.
  NX_Write(REG_MAX_INFLUENCE_FIELD, 0x8000);
  teach(5, 10);
  teach(355, 40);
  teach(5, 90);
  // This vector gets no category afterwards, so it is left in the free neuron rather than learnt,
  // and the saved count stays 3.
  std::vector<uint16_t> last(OCULON_COMPONENTS, 7);
  NX_RecoVector(last.data(), OCULON_COMPONENTS);
  ProjectRecord p{};
  NX_ReadProject(reinterpret_cast<uint8_t*>(&p));
  // Exactly 20 bytes: a comma, a backslash, spaces, a byte above 127, a control byte and two NULs,
  // each of which the CSV text must write in a form that reads back unchanged.
  std::memcpy(p.projectName, "A,b\\c \xe9\x01 \0\0        ", 20);
  // Only the first 5 bytes change, starting with a space; the rest of the name stays as the new
  // project left it.
  std::memcpy(p.categoryNames[5], " five", 5);
  std::memset(p.categoryNames[1], ' ', 20);
  // A nonzero reserved byte shows that unused parts of the record are carried too.
  p.reserved[3] = 0xAB;
  NX_WriteProject(reinterpret_cast<const uint8_t*>(&p));
  NX_Write(REG_ROI_LEFT, 0xFFF0);
  NX_Write(REG_BLOCK_HEIGHT, 3);
  // The global context combined with the max-norm flag, one register holding two settings.
  NX_Write(REG_GLOBAL_CONTEXT, 2 | CONTEXT_MAX_NORM);
  NX_Write(REG_STATUS, STATUS_KNN);
  NX_Write(REG_AUX_STATUS, 0x1234);
  ASSERT_EQ(NX_SaveBRN(path.c_str()), 3);
}

// Each entry covers a shape of file the CSV form must keep: unusual names, empty and full chips,
// degenerate neurons, and several chips.
const Network kNetworks[] = {
    {"Taught", saveTaughtNetwork},
    // Loading numbers the free neuron: its identifier is then index + 1.
    {"LoadedAndSavedAgain",
     [](const std::string& path) {
       saveTaughtNetwork(path);
       NX_Init();
       // Loading and saving again changes the free neuron's identifier, so the round trip must
       // keep that as well.
       ASSERT_EQ(NX_LoadBRN(path.c_str()), 3);
       ASSERT_EQ(NX_SaveBRN(path.c_str()), 3);
     }},
    {"Empty",
     [](const std::string& path) {
       NX_Init();
       NX_InitProject();
       // The saved count is not checked; only the file's bytes matter to the round trip.
       NX_SaveBRN(path.c_str());
     }},
    // The project record as the library holds it when loaded: all zero.
    {"ZeroProjectRecord",
     [](const std::string& path) {
       NX_Init();
       // Written over the project so that every name and reserved byte is zero, with no padding
       // spaces.
       std::vector<uint8_t> zero(sizeof(ProjectRecord), 0);
       NX_WriteProject(zero.data());
       teach(1, 3);
       ASSERT_EQ(NX_SaveBRN(path.c_str()), 1);
     }},
    {"Degenerate",
     [](const std::string& path) {
       // Degenerate neurons with and without a category, one in context 0, and a neuron at the top
       // of the category, component, field and context ranges.
       saveNetwork(path, {neuron(3 | CATEGORY_DEGENERATE, {1, 2}, 2), neuron(CATEGORY_DEGENERATE, {9}, 2, 0),
                          neuron(32767, {65535}, 65535, 65535)});
     }},
    // No free neuron after 2048.
    {"Full",
     [](const std::string& path) {
       NX_Init();
       NX_InitProject();
       for (uint16_t i = 0; i < OCULON_NEURONS; ++i) {
         // Categories cycle 1 to 300, and the field runs from 0 up with the index, so each neuron
         // differs.
         NeuronRecord n = neuron(static_cast<uint16_t>(1 + i % 300), {i, static_cast<uint16_t>(i * 7)}, i);
         NX_WriteNeuron(i, words(n));
       }
       ASSERT_EQ(NX_SaveBRN(path.c_str()), OCULON_NEURONS);
     }},
    // Neurons on both sides of the join between two chips, lessons, a last
    // vector left in the free neuron, and registers off their reset values.
    {"TwoChips",
     [](const std::string& path) {
       ChainOfChips chain(2);
       NX_Init();
       NX_InitProject();
       // 2049 neurons: index 2048 is the first neuron of the second chip.
       for (uint16_t i = 0; i < OCULON_NEURONS + 1; ++i) {
         NeuronRecord n = neuron(static_cast<uint16_t>(1 + i % 7), {i, static_cast<uint16_t>(i * 3)}, 1);
         NX_WriteNeuron(i, words(n));
       }
       teach(9, 60000);
       std::vector<uint16_t> last(OCULON_COMPONENTS, 11);
       NX_RecoVector(last.data(), OCULON_COMPONENTS);
       NX_Write(REG_GLOBAL_CONTEXT, 1 | CONTEXT_MAX_NORM);
       NX_Write(REG_AUX_STATUS, 0x4321);
       // 2050 is the 2049 neurons written plus the one teach adds.
       ASSERT_EQ(NX_SaveBRN(path.c_str()), OCULON_NEURONS + 2);
     }},
    // No free neuron after 4096.
    {"TwoChipsFull",
     [](const std::string& path) {
       ChainOfChips chain(2);
       NX_Init();
       NX_InitProject();
       for (uint16_t i = 0; i < 2 * OCULON_NEURONS; ++i) {
         NeuronRecord n = neuron(static_cast<uint16_t>(1 + i % 300), {i}, i);
         NX_WriteNeuron(i, words(n));
       }
       ASSERT_EQ(NX_SaveBRN(path.c_str()), 2 * OCULON_NEURONS);
     }},
    // Neurons that one chip would hold: only the text says that there were
    // three.
    {"ThreeChipsOfFewNeurons",
     [](const std::string& path) {
       // The file still has the length of three chips, so import must restore three rather than
       // the one that two neurons need.
       ChainOfChips chain(3);
       NX_Init();
       NX_InitProject();
       teach(4, 20);
       teach(5, 90);
       ASSERT_EQ(NX_SaveBRN(path.c_str()), 2);
     }},
};

// Lets googletest print a failing parameter by name instead of its bytes.
void PrintTo(const Network& n, std::ostream* out) { *out << n.name; }

class RoundTripTest : public ::testing::TestWithParam<Network> {
 protected:
  ScratchFolder folder;
};

TEST_P(RoundTripTest, ExportThenImportGivesTheFileBackByteForByte) {
  const std::string original = folder.file("original.brn"), csv = folder.file("net.csv"),
                    again = folder.file("again.brn");
  GetParam().save(original);
  ToolRun run = runTool({"export", original, "-o", csv});
  ASSERT_EQ(run.status, 0) << run.err;
  run = runTool({"import", csv, "-o", again});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<uint8_t> before = readBytes(original), after = readBytes(again);
  // Sizes are compared first, so the byte loop cannot read past the shorter file and a length
  // mismatch is reported as such.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(after[i], before[i]) << "first difference at byte " << i;

  // And the text of an exported file comes back as well.
  run = runTool({"export", again});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, readText(csv));
}

INSTANTIATE_TEST_SUITE_P(Networks, RoundTripTest, ::testing::ValuesIn(kNetworks),
                         [](const auto& info) { return std::string(info.param.name); });

class TransferTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
};

// Neuron rows of category 1 to 3 whose first component is their number.
std::string neuronRows(int count) {
  std::string out = "category,context,field,degenerate,c0\n";
  for (int i = 0; i < count; ++i) out += row({1 + i % 3, 1, 5, 0, i});
  return out;
}

struct ImportChipsCase {
  const char* name;
  std::string csv;
  std::vector<std::string> options;
  uint16_t chips;
  size_t neurons;
};

// 2049 rows overflow one chip of 2048. 2048 rows fill one chip. A free-neuron row after a full
// chip needs room in a second one. A #chips row or --chips sets the count, and the option beats
// the row (1 over 2).
const ImportChipsCase kImportChipsCases[] = {
    {"FewestThatHoldTheNeurons", neuronRows(OCULON_NEURONS + 1), {}, 2, OCULON_NEURONS + 1},
    {"AFullChipInOne", neuronRows(OCULON_NEURONS), {}, 1, OCULON_NEURONS},
    // The free neuron's record is part of the file too.
    {"TheFreeNeuronNeedsItsRecord", neuronRows(OCULON_NEURONS) + "#free-neuron,0,1,5,7\n", {}, 2, OCULON_NEURONS},
    {"TheChipsRow", "#chips,3\n" + neuronRows(1), {}, 3, 1},
    {"TheChipsOption", neuronRows(1), {"--chips", "3"}, 3, 1},
    {"TheOptionOverTheRow", "#chips,2\n" + neuronRows(5), {"--chips", "1"}, 1, 5},
};

void PrintTo(const ImportChipsCase& c, std::ostream* out) { *out << c.name; }

class ImportChipsTest : public ::testing::TestWithParam<ImportChipsCase> {
 protected:
  ScratchFolder folder;
};

TEST_P(ImportChipsTest, TheNetworkGetsTheChipsAskedForOrTheFewestThatHoldIt) {
  const ImportChipsCase& c = GetParam();
  const std::string csv = folder.file("n.csv"), file = folder.file("n.brn");
  writeText(csv, c.csv);
  std::vector<std::string> args = {"import", csv, "-o", file};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const ToolRun run = runTool(args);
  ASSERT_EQ(run.status, 0) << run.err;
  // The file's length alone shows how many chips were written.
  ASSERT_EQ(readBytes(file).size(), knowledgeFileBytes(c.chips));
  // Loading needs an engine of the same number of chips as the file.
  ChainOfChips chain(c.chips);
  NX_Init();
  ASSERT_EQ(NX_LoadBRN(file.c_str()), c.neurons);
  // The last neuron proves every row arrived in order: for 2049 rows it is index 2048, with c0
  // 2048 and category 1 + 2048 % 3 = 3.
  const auto last = static_cast<uint16_t>(c.neurons - 1);
  EXPECT_EQ(readNeuron(last).components[0], last);
  EXPECT_EQ(readNeuron(last).category, 1 + last % 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportChipsTest, ::testing::ValuesIn(kImportChipsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferTest, ExportedRowsHoldWhatTheLibraryReadsFromTheFile) {
  const std::string file = folder.file("net.brn");
  saveNetwork(file, {neuron(4, {10, 20, 30}, 700, 2), neuron(8 | CATEGORY_DEGENERATE, {65535}, 2)});
  const ToolRun run = runTool({"export", file});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> rows;
  for (const std::string& line : lines(run.out))
    if (line[0] != '#' && line.rfind("category,", 0) != 0) rows.push_back(line);
  ASSERT_EQ(rows.size(), 2u);
  NX_Init();
  ASSERT_EQ(NX_LoadBRN(file.c_str()), 2);
  for (uint16_t i = 0; i < 2; ++i) {
    const NeuronRecord n = readNeuron(i);
    // The category's top bit is the degenerate flag and the low 15 bits the category. Every
    // component is listed, zeros included, so 8 | CATEGORY_DEGENERATE exports as "8,...,1".
    std::string expected = std::to_string(n.category & 0x7FFF) + "," + std::to_string(n.context) + "," +
                           std::to_string(n.influenceField) + "," + (n.category & 0x8000 ? "1" : "0");
    for (uint16_t c : n.components) expected.append(",").append(std::to_string(c));
    EXPECT_EQ(rows[i], expected);
  }
  // Unset components export as 0, so each row continues past the three values given.
  EXPECT_EQ(rows[0].rfind("4,2,700,0,10,20,30,0,", 0), 0u);
  EXPECT_EQ(rows[1].rfind("8,1,2,1,65535,0,", 0), 0u);
}

TEST_F(TransferTest, HandWrittenRowsBecomeNeuronsWithTheLibrarysNewProject) {
  const std::string csv = folder.file("hand.csv"), file = folder.file("hand.brn");
  // Comments, CRLF line ends, spaces after commas, blank lines and rows shorter than the header
  // must all be accepted.
  writeText(csv,
            "# three neurons, written by hand\r\n"
            "category,context,field,degenerate,c0,c1\r\n"
            "12, 1, 300, 0, 5, 6\r\n"
            "\r\n"
            "13,2,400,1,255\r\n"
            "0,1,2,1,1\r\n");
  const ToolRun run = runTool({"import", csv, "-o", file});
  ASSERT_EQ(run.status, 0) << run.err;
  NX_Init();
  ASSERT_EQ(NX_LoadBRN(file.c_str()), 3);
  const NeuronRecord a = readNeuron(0), b = readNeuron(1), c = readNeuron(2);
  EXPECT_EQ(a.category, 12);
  EXPECT_EQ(a.influenceField, 300);
  EXPECT_EQ(a.components[0], 5);
  EXPECT_EQ(a.components[1], 6);
  // c2 was never written, so it comes back as 0.
  EXPECT_EQ(a.components[2], 0);
  EXPECT_EQ(b.category, 13 | CATEGORY_DEGENERATE);
  EXPECT_EQ(b.context, 2);
  // Category 0 with degenerate 1 leaves only the flag set.
  EXPECT_EQ(c.category, CATEGORY_DEGENERATE);
  ProjectRecord p{};
  NX_ReadProject(reinterpret_cast<uint8_t*>(&p));
  // With no project in the CSV, import keeps the library's new project, whose names are padded
  // with spaces to 20 bytes.
  EXPECT_EQ(std::string(p.projectName, 20), "NewProject          ");
  EXPECT_EQ(std::string(p.categoryNames[1], 20), "Category1           ");
}

}  // namespace
}  // namespace oculon::cli::testing
