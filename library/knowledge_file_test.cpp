// Knowledge files: round trips, the exact layout, short and odd files, and
// saves that cannot be written.
#include <cstring>

#include "library/library_test_support.h"

namespace oculon::library::testing {
namespace {

class KnowledgeFileTest : public LibraryTest {
 protected:
  ScratchFolder folder;

  // Three committed neurons, each taught by a lesson.
  void teachThree() {
    // Lesson i broadcasts components all equal to 80·i and teaches category 10 + i, so neuron n
    // has category 10 + n and identifier n + 1.
    for (uint16_t i = 0; i < 3; ++i) {
      std::vector<uint16_t> v(256, static_cast<uint16_t>(80 * i));
      NX_RecoVector(v.data(), 256);
      NX_Write(REG_CATEGORY, static_cast<uint16_t>(10 + i));
    }
    ASSERT_EQ(NX_Read(REG_COMMITTED), 3);
  }
  // Reads the neuron's words through the API into a zeroed NeuronRecord, so two reads can be
  // compared with memcmp.
  NeuronRecord read(uint16_t index) {
    NeuronRecord r{};
    NX_ReadNeuron(index, words(r));
    return r;
  }
};

TEST_F(KnowledgeFileTest, SaveForgetLoadGivesTheSameNetworkBack) {
  teachThree();
  NX_Write(REG_ROI_WIDTH, 48);
  const std::string path = folder.file("net.brn");
  EXPECT_EQ(NX_SaveBRN(path.c_str()), 3);
  // Neuron 3 is the first free record. Its record is saved too, and it ends the network on load.
  std::vector<NeuronRecord> before = {read(0), read(1), read(2), read(3)};
  // Writing 0 to REG_COMMITTED forgets the network, and ROI width is changed to 1, so 3 neurons
  // and width 48 can only come back from the file.
  NX_Write(REG_COMMITTED, 0);
  NX_Write(REG_ROI_WIDTH, 1);
  EXPECT_EQ(NX_LoadBRN(path.c_str()), 3);
  EXPECT_EQ(NX_Read(REG_COMMITTED), 3);
  EXPECT_EQ(NX_Read(REG_ROI_WIDTH), 48);
  // The first free neuron comes back too, now with an identifier.
  before[3].identifier = 4;
  for (uint16_t n = 0; n < 4; ++n) {
    NeuronRecord after = read(n);
    EXPECT_EQ(std::memcmp(&before[n], &after, sizeof after), 0) << "neuron " << n;
    EXPECT_EQ(after.identifier, n + 1);
  }
}

TEST_F(KnowledgeFileTest, SavedBytesFollowTheFileLayout) {
  teachThree();
  std::vector<uint16_t> last(256, 7);
  NX_RecoVector(last.data(), 256);  // the free neuron keeps the last broadcast
  NX_Write(REG_AUX_STATUS, 0x0100);
  NX_Write(REG_STATUS, STATUS_KNN);
  NX_Write(REG_ROI_LEFT, 0x1234);
  const std::string path = folder.file("layout.brn");
  ASSERT_EQ(NX_SaveBRN(path.c_str()), 3);
  const std::vector<uint8_t> b = readBytes(path);
  // 1070134 = 5174 + 2048 × 520: the whole capacity is written, whatever the number of neurons.
  ASSERT_EQ(b.size(), 1070134u);
  // The words at 5152 to 5158 are the project registers, captured before the save switches to
  // save/restore mode, which is why 5158 still holds KNN. 5160 is the auxiliary status word. 5162
  // and 5164 are the region's left and top.
  EXPECT_EQ(le16(b, 5152), 2);
  EXPECT_EQ(le16(b, 5154), 0x4000);
  EXPECT_EQ(le16(b, 5156), 1);
  EXPECT_EQ(le16(b, 5158), STATUS_KNN) << "the status before the save";
  EXPECT_EQ(le16(b, 5160), 0x0100);
  EXPECT_EQ(le16(b, 5162), 0x1234);
  EXPECT_EQ(le16(b, 5164), 120);
  // rec1 is neuron 1: context 1, every component 80, identifier 2, category 10 + 1.
  const size_t rec1 = 5174 + 520;
  EXPECT_EQ(le16(b, rec1), 1);                 // context
  EXPECT_EQ(le16(b, rec1 + 2), 80);            // component 0
  EXPECT_EQ(le16(b, rec1 + 2 + 2 * 255), 80);  // component 255
  EXPECT_EQ(le16(b, rec1 + 514), 0x4000);      // influence field: the maximum
  EXPECT_EQ(le16(b, rec1 + 516), 2);           // identifier
  EXPECT_EQ(le16(b, rec1 + 518), 11);          // category
  // Record 3 is the free one. Its components keep the last broadcast of 7 and its category is 0.
  // Every byte from record 4 on is zero.
  const size_t free = 5174 + 3 * 520;
  EXPECT_EQ(le16(b, free + 2), 7);
  EXPECT_EQ(le16(b, free + 518), 0);
  EXPECT_TRUE(std::all_of(b.begin() + 5174 + 4 * 520, b.end(), [](uint8_t x) { return x == 0; }));
  EXPECT_EQ(NX_Read(REG_STATUS), 0) << "a save leaves radial-basis mode";
  EXPECT_EQ(NX_Read(REG_AUX_STATUS), 0x0100);
}

TEST_F(KnowledgeFileTest, LoadAppliesTheProjectRegistersThatAreNotZero) {
  teachThree();
  NX_Write(REG_MAX_INFLUENCE_FIELD, 0x8000);
  NX_Write(REG_STATUS, STATUS_KNN);
  NX_Write(REG_AUX_STATUS, 0x55);
  const std::string path = folder.file("knn.brn");
  NX_SaveBRN(path.c_str());
  NX_Write(REG_COMMITTED, 0);
  // The load restores the auxiliary status it found in the engine, not the file's header word, so
  // 0x66 stays.
  NX_Write(REG_AUX_STATUS, 0x66);
  EXPECT_EQ(NX_LoadBRN(path.c_str()), 3);
  EXPECT_EQ(NX_Read(REG_MAX_INFLUENCE_FIELD), 32768);
  EXPECT_EQ(NX_Read(REG_STATUS), STATUS_KNN);
  EXPECT_EQ(NX_Read(REG_AUX_STATUS), 0x66) << "the file's word is not applied";

  std::vector<uint8_t> b = readBytes(path);
  // Zeroing the four project-register words means the loader writes none of them, since it skips
  // zero words. The test expects 2, 0x4000, 1 and 0 afterwards, not the 9 set just before.
  for (size_t at = 5152; at < 5160; ++at) b[at] = 0;  // zeros keep the reset values
  writeBytes(path, b);
  NX_Write(REG_MIN_INFLUENCE_FIELD, 9);
  NX_LoadBRN(path.c_str());
  EXPECT_EQ(NX_Read(REG_MIN_INFLUENCE_FIELD), 2);
  EXPECT_EQ(NX_Read(REG_MAX_INFLUENCE_FIELD), 0x4000);
  EXPECT_EQ(NX_Read(REG_GLOBAL_CONTEXT), 1);
  EXPECT_EQ(NX_Read(REG_STATUS), 0);
}

TEST_F(KnowledgeFileTest, ShortAndOddFiles) {
  teachThree();
  const std::string full = folder.file("full.brn");
  NX_SaveBRN(full.c_str());
  const std::vector<uint8_t> bytes = readBytes(full);
  struct Case {
    const char* name;
    size_t length;
    uint16_t loaded;
    uint16_t left, top;  // region registers afterwards (set to 1, 2 before)
  };
  // Each case keeps a prefix of the saved file. Up to 5160 there is no header word, so left and
  // top stay 1 and 2. At 5165 the left word (5162–5163) is whole but the top word (5164–5165) is
  // not, so only left takes the file's 200. At 5174 both words are whole.
  const Case cases[] = {
      {"empty file", 0, 0, 1, 2},
      {"project record only", 5160, 0, 1, 2},
      {"ends inside the top word", 5160 + 5, 0, 200, 2},
      {"header whole", 5174, 0, 200, 120},
      {"ends inside neuron 1", 5174 + 520 + 100, 1, 200, 120},
      {"ends after neuron 1", 5174 + 2 * 520, 2, 200, 120},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b(bytes.begin(), bytes.begin() + std::min(c.length, bytes.size()));
    b.resize(c.length, 0xAB);
    const std::string path = folder.file("short.brn");
    writeBytes(path, b);
    NX_Write(REG_ROI_LEFT, 1);
    NX_Write(REG_ROI_TOP, 2);
    EXPECT_EQ(NX_LoadBRN(path.c_str()), c.loaded) << c.name;
    EXPECT_EQ(NX_Read(REG_COMMITTED), c.loaded) << c.name;
    EXPECT_EQ(NX_Read(REG_ROI_LEFT), c.left) << c.name;
    EXPECT_EQ(NX_Read(REG_ROI_TOP), c.top) << c.name;
  }
}

// A longer file would be cut to what the engine holds: it is refused, with
// its reason, and nothing changes.
TEST_F(KnowledgeFileTest, AFileLongerThanTheEngineHoldsIsRefusedAndChangesNothing) {
  teachThree();
  const std::string path = folder.file("long.brn");
  NX_SaveBRN(path.c_str());
  std::vector<uint8_t> bytes = readBytes(path);
  NX_InitProject();
  NX_Write(REG_STATUS, STATUS_KNN);
  NX_Write(REG_AUX_STATUS, 0x0100);
  // 5174 + 4096 × 520 is the exact length of a two-chip file. It passes the length rule but holds
  // more chips than this engine.
  const std::vector<uint8_t> twoChips = [&] {
    std::vector<uint8_t> b = bytes;
    b.resize(5174 + 4096 * 520, 0);
    return b;
  }();
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* reason;
  };
  std::vector<uint8_t> longer = bytes;
  // 1000 extra bytes give a length that is no whole number of chips, so the loader uses its own
  // "longer than" text: 1070134 + 1000 = 1071134.
  longer.resize(bytes.size() + 1000, 0xAB);
  const Case cases[] = {
      {"1000 bytes more", longer, "is longer than a knowledge file of 2048 neurons: 1071134 bytes, at most 1070134"},
      {"a network of two chips", twoChips, "holds a network of 2 chips (4096 neurons); this engine has 1 chip"},
  };
  // What a load would change: registers, neurons, the project record.
  auto snapshot = [] {
    std::vector<uint16_t> seen;
    for (uint16_t reg : {6, 7, 11, 13, 15, 17, 18, 19, 20, 21, 22, 28, 29, 30}) seen.push_back(NX_Read(reg));
    for (uint16_t n = 0; n <= NX_Read(REG_COMMITTED); ++n) {
      NeuronRecord r{};
      NX_ReadNeuron(n, words(r));
      seen.insert(seen.end(), words(r), words(r) + 260);
    }
    uint8_t project[5160];
    NX_ReadProject(project);
    seen.insert(seen.end(), project, project + sizeof project);
    return seen;
  };
  // NX_LoadBRN refuses these files before it allocates the image or writes any register, so every
  // snapshot must match.
  for (const Case& c : cases) {
    writeBytes(path, c.file);
    const std::vector<uint16_t> before = snapshot();
    EXPECT_EQ(NX_LoadBRN(path.c_str()), 0) << c.name;
    EXPECT_NE(std::string(NX_LastFileError()).find(c.reason), std::string::npos)
        << c.name << ": " << NX_LastFileError();
    EXPECT_EQ(snapshot(), before) << c.name;
  }
}

TEST_F(KnowledgeFileTest, FirstRecordFreeLoadsAnEmptyStore) {
  const std::string path = folder.file("empty.brn");
  // A fresh engine has no committed neuron, so record 0 is free and the save reports 0.
  EXPECT_EQ(NX_SaveBRN(path.c_str()), 0);
  EXPECT_EQ(readBytes(path).size(), 1070134u) << "an empty store still writes the file";
  teachThree();
  // The load writes 0 to REG_COMMITTED and then meets a free record 0, so the three neurons taught
  // are gone.
  EXPECT_EQ(NX_LoadBRN(path.c_str()), 0);
  EXPECT_EQ(NX_Read(REG_COMMITTED), 0);
}

TEST_F(KnowledgeFileTest, MissingFileChangesNothing) {
  teachThree();
  NX_Write(REG_STATUS, STATUS_KNN);
  // fopen fails before any engine register is touched.
  EXPECT_EQ(NX_LoadBRN(folder.file("absent.brn").c_str()), 0);
  EXPECT_EQ(NX_Read(REG_COMMITTED), 3);
  EXPECT_EQ(NX_Read(REG_STATUS), STATUS_KNN);
}

TEST_F(KnowledgeFileTest, SaveThatCannotCreateTheFileChangesNothing) {
  teachThree();
  // "plain" is a regular file, so no file can be opened beneath it. The save stops before
  // switching the status, and KNN stays.
  writeBytes(folder.file("plain"), {1, 2, 3});
  NX_Write(REG_STATUS, STATUS_KNN);
  EXPECT_EQ(NX_SaveBRN(folder.file("plain/net.brn").c_str()), 0);
  EXPECT_EQ(NX_Read(REG_STATUS), STATUS_KNN);
}

TEST_F(KnowledgeFileTest, SaveThatCannotReplaceTheTargetLeavesNoTemporaryFile) {
  teachThree();
  // The target is a folder. Opening succeeds, and the failure comes at commit, after the neurons
  // were read out. That is why the status is already 0.
  std::filesystem::create_directory(folder.file("target.brn"));
  NX_Write(REG_STATUS, STATUS_KNN);
  EXPECT_EQ(NX_SaveBRN(folder.file("target.brn").c_str()), 0);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"target.brn"});
  EXPECT_EQ(NX_Read(REG_STATUS), 0) << "the engine is left as a successful save leaves it";
}

TEST_F(KnowledgeFileTest, SaveOnAFullDiskKeepsTheOldFile) {
  teachThree();
  const std::string path = folder.file("kept.brn");
  ASSERT_EQ(NX_SaveBRN(path.c_str()), 3);
  const std::vector<uint8_t> old = readBytes(path);
  // Forgetting first means a save that went through would write different bytes, so the unchanged
  // file proves the old one was kept.
  NX_Write(REG_COMMITTED, 0);

  uint16_t result;
  {
    // The limit of 100000 bytes is far below the 1070134 a save writes, so the commit fails.
    const oculon::testing::FileSizeLimit fullDisk(100000);
    result = NX_SaveBRN(path.c_str());
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readBytes(path), old);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"kept.brn"});
}

TEST_F(KnowledgeFileTest, BeforeInitOnlyTheProjectRecordAndHeaderMove) {
  // In the load state the save writes only the project record and the header: 5174 bytes and no
  // neuron.
  resetToLoadState();
  const std::string path = folder.file("bare.brn");
  EXPECT_EQ(NX_SaveBRN(path.c_str()), 0);
  EXPECT_EQ(readBytes(path).size(), 5174u);
  std::vector<uint8_t> b(5174, 0);
  b[0] = 'X';
  b[5162] = 9;  // region left
  writeBytes(path, b);
  // The project record is copied from the file whatever the engine's state, while the region word
  // at 5162 leaves ROI_LEFT reading 0.
  EXPECT_EQ(NX_LoadBRN(path.c_str()), 0);
  EXPECT_EQ(NX_Read(REG_ROI_LEFT), 0);
  std::vector<uint8_t> project(5160);
  NX_ReadProject(project.data());
  EXPECT_EQ(project[0], 'X');
}

}  // namespace
}  // namespace oculon::library::testing
