// Checks the reference's neuron transfers, project record and knowledge
// files against the worked examples, short files included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/reference_library.h"

namespace oculon::reference {
namespace {

using namespace layout;

// Builds a vector of 256 equal components. Under the summed-difference norm, two such vectors with
// values a and b lie 256 * |a - b| apart. For example, 0 and 100 give 25600, which is above the
// default largest field of 0x4000, so teaching them commits two separate neurons.
std::vector<uint16_t> constantVector(uint16_t value) { return std::vector<uint16_t>(256, value); }

// Reads a little-endian word, low byte first: the bytes 0x5A, 0x5A give 0x5A5A. The shift is done
// in int, so the high byte cannot be lost before the cast.
uint16_t fileWord(const std::vector<uint8_t>& file, size_t offset) {
  return static_cast<uint16_t>(file[offset] | file[offset + 1] << 8);
}

class ReferenceKnowledgeTest : public ::testing::Test {
 protected:
  // Every fixture test starts from an initialised engine. The test that builds its own library
  // covers the state before initialisation.
  void SetUp() override { lib.NX_Init(); }

  // The broadcast has to come first. It stores the components into the ready neuron and sets the
  // fired flags, and the category write then learns from that last evaluation.
  void teach(uint16_t value, uint16_t category) {
    const auto v = constantVector(value);
    lib.NX_RecoVector(v.data(), 256);
    lib.NX_Write(REG_CATEGORY, category);
  }
  // Three neurons far apart.
  void teachThree() {
    // The categories are 3, 1, 2 in store order, so neuron 0 has category 3 and the identifiers
    // come out as 1, 2, 3.
    teach(0, 3);
    teach(100, 1);
    teach(200, 2);
  }

  ReferenceLibrary lib;
};

TEST_F(ReferenceKnowledgeTest, SaveForgetLoadBringsTheNeuronsBack) {
  teachThree();
  // The overwritten neuron keeps a nonzero category of 5, so the count stays three. Its identifier
  // still becomes its index plus one, which is 2.
  lib.NX_WriteNeuron(1, std::vector<uint16_t>(kNeuronRecordWords, 5).data());  // identifier word 5
  const SavedKnowledge saved = lib.NX_SaveBRN();
  // The result is the number of committed neurons written to the file.
  ASSERT_EQ(saved.result, 3);
  ASSERT_EQ(saved.bytes.size(), kKnowledgeFileBytes);

  // Writing the committed register resets the whole store, so only the load can bring the neurons
  // back.
  lib.NX_Write(REG_COMMITTED, 0);
  EXPECT_EQ(lib.NX_LoadBRN(saved.bytes), 3);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 3);
  // Loading numbers the neurons by position, so the identifiers are 1, 2, 3.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(lib.chip().neuron(n).identifier, n + 1);
  EXPECT_EQ(lib.chip().neuron(1).components[17], 5);
  EXPECT_EQ(lib.chip().neuron(2).category, 2);
  // Loading gave the first free neuron an identifier as well.
  const auto resaved = lib.NX_SaveBRN().bytes;
  // Records start at kNeuronRecordsOffset and each takes kNeuronRecordBytes; word w of a record
  // sits at byte 2 * w. The fourth record is the first free neuron.
  const size_t fourth = kNeuronRecordsOffset + 3 * kNeuronRecordBytes;
  // The first free neuron had never been numbered, because reset clears identifiers and learning
  // numbers only the neuron it commits.
  EXPECT_EQ(fileWord(saved.bytes, fourth + 2 * kNeuronIdentifierWord), 0);
  EXPECT_EQ(fileWord(resaved, fourth + 2 * kNeuronIdentifierWord), 4);
}

TEST_F(ReferenceKnowledgeTest, SavedFileHoldsTheFirstFreeNeuronThenZeros) {
  // This commits neuron 0. Recognising the next vector then writes its components into neuron 1,
  // the ready neuron.
  teach(7, 1);
  const auto v = constantVector(33);
  lib.NX_RecoVector(v.data(), 256);  // goes into the ready neuron
  const SavedKnowledge saved = lib.NX_SaveBRN();
  const size_t second = kNeuronRecordsOffset + kNeuronRecordBytes;
  EXPECT_EQ(fileWord(saved.bytes, second + 2 * kNeuronContextWord), 1);
  EXPECT_EQ(fileWord(saved.bytes, second + 2 * kNeuronFirstComponentWord), 33);
  // 0x4000 and context 1 are the reset values, because the ready neuron was never committed.
  EXPECT_EQ(fileWord(saved.bytes, second + 2 * kNeuronFieldWord), 0x4000);
  EXPECT_EQ(fileWord(saved.bytes, second + 2 * kNeuronCategoryWord), 0);
  for (size_t b = second + kNeuronRecordBytes; b < saved.bytes.size(); ++b) ASSERT_EQ(saved.bytes[b], 0) << b;
}

TEST_F(ReferenceKnowledgeTest, SavedRegistersComeBackWhenNotZero) {
  teachThree();
  // 0x8000 is 32768, read back as a plain number.
  lib.NX_Write(REG_MAX_INFLUENCE_FIELD, 0x8000);
  lib.NX_Write(REG_STATUS, STATUS_KNN);
  const SavedKnowledge saved = lib.NX_SaveBRN();
  lib.NX_Write(REG_COMMITTED, 0);
  lib.NX_LoadBRN(saved.bytes);
  EXPECT_EQ(lib.NX_Read(REG_MAX_INFLUENCE_FIELD), 32768);
  EXPECT_EQ(lib.NX_Read(REG_STATUS), STATUS_KNN);
}

TEST_F(ReferenceKnowledgeTest, SaveLeavesNormalModeAndKeepsAuxStatus) {
  lib.NX_Write(REG_AUX_STATUS, 0x5A5A);
  lib.NX_Write(REG_STATUS, 0x0030);
  // Nothing was taught, so the result is 0. The status word goes into the project record as it
  // stood before the save.
  const SavedKnowledge saved = lib.NX_SaveBRN();
  EXPECT_EQ(saved.result, 0);
  EXPECT_EQ(fileWord(saved.bytes, kKnowledgeHeaderOffset), 0x5A5A);
  EXPECT_EQ(fileWord(saved.bytes, kProjectStatusOffset), 0x0030);
  // After the save the status reads 0.
  EXPECT_EQ(lib.NX_Read(REG_STATUS), 0);
  EXPECT_EQ(lib.NX_Read(REG_AUX_STATUS), 0x5A5A);
}

TEST_F(ReferenceKnowledgeTest, FirstRecordOfCategoryZeroLoadsAnEmptyStore) {
  teachThree();
  // The first record's category word is 0, so no neuron counts, and the three taught neurons are
  // gone after the load.
  std::vector<uint8_t> file(kKnowledgeFileBytes, 0);
  EXPECT_EQ(lib.NX_LoadBRN(file), 0);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 0);
}

TEST_F(ReferenceKnowledgeTest, ShortFilesReplaceOnlyWhatTheyHold) {
  teachThree();
  lib.NX_InitProject();
  const SavedKnowledge saved = lib.NX_SaveBRN();
  // These are the region register values that initialisation sets and that NX_InitProject
  // therefore saved.
  const uint16_t kRegionDefaults[] = {200, 120, 340, 220, 20, 20};
  const struct {
    size_t length;
    uint16_t loaded;
    uint16_t regionWordsHeld;  // of the six region words
  } cases[] = {
      {0, 0, 0},
      {kKnowledgeHeaderOffset, 0, 0},
      {kKnowledgeHeaderOffset + 5, 0, 1},  // the second region word is cut in half
      {kNeuronRecordsOffset, 0, 6},
      {kNeuronRecordsOffset + kNeuronRecordBytes - 2, 0, 6},  // without the category word
      {kNeuronRecordsOffset + kNeuronRecordBytes - 1, 1, 6},  // with its low byte only
      {kNeuronRecordsOffset + 2 * kNeuronRecordBytes, 2, 6},
      {kKnowledgeFileBytes, 3, 6},
  };
  for (const auto& c : cases) {
    // Each region register gets a value that cannot match a default, so any register the load
    // touches shows.
    for (uint16_t reg = REG_ROI_LEFT; reg <= REG_BLOCK_HEIGHT; ++reg) lib.NX_Write(reg, 1000 + reg);
    // The 0xEE filler shows which project bytes the load replaced.
    std::vector<uint8_t> project(kProjectRecordBytes, 0xEE);
    lib.NX_WriteProject(project.data());

    const std::vector<uint8_t> file(saved.bytes.begin(), saved.bytes.begin() + c.length);
    EXPECT_EQ(lib.NX_LoadBRN(file), c.loaded) << c.length;

    lib.NX_ReadProject(project.data());
    // The project record is the start of the file, so exactly the bytes below the cut come from
    // it.
    for (size_t b = 0; b < kProjectRecordBytes; ++b)
      ASSERT_EQ(project[b], b < c.length ? saved.bytes[b] : 0xEE) << c.length << " byte " << b;
    for (uint16_t w = 0; w < 6; ++w) {
      const uint16_t reg = REG_ROI_LEFT + w;
      EXPECT_EQ(lib.NX_Read(reg), w < c.regionWordsHeld ? kRegionDefaults[w] : 1000 + reg)
          << c.length << " register " << reg;
    }
  }
}

TEST_F(ReferenceKnowledgeTest, BeforeInitOnlyTheProjectRecordAndHeaderAreSaved) {
  // NX_Init never runs here, so the engine is not present and register writes change nothing.
  ReferenceLibrary fresh;
  const SavedKnowledge saved = fresh.NX_SaveBRN();
  EXPECT_EQ(saved.result, 0);
  // Only the project record and header are saved; no neuron records follow.
  EXPECT_EQ(saved.bytes.size(), kNeuronRecordsOffset);
  std::vector<uint8_t> file(kKnowledgeFileBytes, 0x11);
  EXPECT_EQ(fresh.NX_LoadBRN(file), 0);
  // The region registers were never given their defaults, so a load before NX_Init leaves them at
  // zero.
  EXPECT_EQ(fresh.NX_Read(REG_ROI_LEFT), 0);
  EXPECT_EQ(fresh.NX_Read(REG_MIN_INFLUENCE_FIELD), 0);
}

TEST_F(ReferenceKnowledgeTest, WrittenNeuronTakesItsIndexAsIdentifier) {
  std::vector<uint16_t> record(kNeuronRecordWords, 4);
  record[kNeuronIdentifierWord] = 99;
  record[kNeuronCategoryWord] = 7;
  // 2048 is the neuron count of a single chip, which every write answers.
  EXPECT_EQ(lib.NX_WriteNeuron(0, record.data()), 2048);
  // Category 7 commits neuron 0.
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 1);
  std::vector<uint16_t> back(kNeuronRecordWords, 0);
  lib.NX_ReadNeuron(0, back.data());
  // The identifier 99 in the record is ignored; neuron 0 becomes identifier 1.
  record[kNeuronIdentifierWord] = 1;
  EXPECT_EQ(back, record);
}

TEST_F(ReferenceKnowledgeTest, WritingANeuronPastTheStoreChangesNothing) {
  // Writing the distance register in normal mode sets the component index to 17, which shows
  // whether a refused write moved anything.
  lib.NX_Write(REG_DISTANCE, 17);
  std::vector<uint16_t> record(kNeuronRecordWords, 1);
  for (uint16_t index : {uint16_t{2048}, uint16_t{3000}, uint16_t{0xFFFF}}) {
    EXPECT_EQ(lib.NX_WriteNeuron(index, record.data()), 2048);
    EXPECT_EQ(lib.chip().componentIndex(), 17) << index;
    EXPECT_EQ(lib.chip().neuronPointer(), 0) << index;
  }
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 0);
}

TEST_F(ReferenceKnowledgeTest, NeuronBehindTheFirstFreeOneStaysOutOfEveryPass) {
  std::vector<uint16_t> record(kNeuronRecordWords, 0);
  record[kNeuronContextWord] = 1;
  record[kNeuronFieldWord] = 0xFFFF;
  record[kNeuronCategoryWord] = 7;
  lib.NX_WriteNeuron(1, record.data());
  // Neuron 0 is still free, so the committed count, which stops at the first free neuron, stays 0.
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 0);
  const auto zero = constantVector(0);
  // The pass also stops at neuron 0, so nothing fires and the answer is 0xFFFF.
  EXPECT_EQ(lib.NX_RecoVector(zero.data(), 256), 0xFFFF);
  lib.NX_WriteNeuron(0, record.data());
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 2);
  // Both neurons now count. Neuron 1 has zero components, so its distance is 0, which is below the
  // field 0xFFFF, and its context 1 matches, so it answers 7.
  EXPECT_EQ(lib.NX_RecoVector(zero.data(), 256), 7);
}

TEST_F(ReferenceKnowledgeTest, NeuronTransfersRestoreTheStatus) {
  teach(10, 1);
  lib.NX_Write(REG_STATUS, STATUS_KNN);
  std::vector<uint16_t> record(kNeuronRecordWords, 0);
  lib.NX_ReadNeuron(0, record.data());
  EXPECT_EQ(lib.NX_Read(REG_STATUS), STATUS_KNN);
  EXPECT_EQ(record[kNeuronFirstComponentWord], 10);
  lib.NX_ReadNeuron(2048, record.data());
  // An index past the store fills every word of the record with 0xFFFF.
  EXPECT_EQ(record, std::vector<uint16_t>(kNeuronRecordWords, 0xFFFF));
}

TEST_F(ReferenceKnowledgeTest, NewProjectHasItsNamesAndTheRegisters) {
  // NX_InitProject takes the global context as it stands, so the value written before it is what
  // lands in the record.
  lib.NX_Write(REG_GLOBAL_CONTEXT, 0x85);
  lib.NX_InitProject();
  std::vector<uint8_t> project(kProjectRecordBytes, 0);
  lib.NX_ReadProject(project.data());
  const std::string names(project.begin(), project.begin() + 60);
  // The three names are each padded with spaces to 20 bytes.
  EXPECT_EQ(names, "NewProject          Unknown             Category1           ");
  for (size_t b = 60; b < kProjectReservedOffset; ++b) ASSERT_EQ(project[b], ' ') << b;
  for (size_t b = kProjectReservedOffset; b < kProjectMinFieldOffset; ++b) ASSERT_EQ(project[b], 0) << b;
  // The fields are stored low byte first: the minimum field of 2 is its low byte, and 0x4000 shows
  // as 0x40 in its high byte.
  EXPECT_EQ(project[kProjectMinFieldOffset], 2);
  EXPECT_EQ(project[kProjectMaxFieldOffset + 1], 0x40);
  EXPECT_EQ(project[kProjectGlobalContextOffset], 0x85);
  EXPECT_EQ(project[kProjectStatusOffset], 0);
}

}  // namespace
}  // namespace oculon::reference
