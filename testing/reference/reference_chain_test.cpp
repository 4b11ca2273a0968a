// Checks the reference on chains of chips: one network of 2048 x chips
// neurons, whose joins (neurons 2047 and 2048, 4095 and 4096) nothing may
// notice, and whose last neuron plays the part of a chip's neuron 2047.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "reference/reference_library.h"

namespace oculon::reference {
namespace {

using namespace layout;

std::vector<uint16_t> constantVector(uint16_t value) { return std::vector<uint16_t>(256, value); }

// A neuron record of context 1 whose components are all `value`.
std::vector<uint16_t> neuronRecord(uint16_t value, uint16_t category, uint16_t field = 0x4000) {
  std::vector<uint16_t> record(kNeuronRecordWords, value);
  record[kNeuronContextWord] = 1;
  record[kNeuronFieldWord] = field;
  record[kNeuronIdentifierWord] = 0;
  record[kNeuronCategoryWord] = category;
  return record;
}

uint16_t fileWord(const std::vector<uint8_t>& file, size_t offset) {
  return static_cast<uint16_t>(file[offset] | file[offset + 1] << 8);
}

void putFileWord(std::vector<uint8_t>& file, size_t offset, uint16_t word) {
  file[offset] = static_cast<uint8_t>(word & 0xFF);
  file[offset + 1] = static_cast<uint8_t>(word >> 8);
}

// A knowledge file whose first `neurons` records are committed neurons of
// components `value` and category 4, then zeros up to `length`.
std::vector<uint8_t> knowledgeFile(size_t neurons, size_t length, uint16_t value = 9) {
  std::vector<uint8_t> file(length, 0);
  for (size_t n = 0; n < neurons && knowledgeFileBytes(n + 1) <= length; ++n) {
    const auto record = neuronRecord(value, 4);
    for (size_t w = 0; w < kNeuronRecordWords; ++w) putFileWord(file, knowledgeFileBytes(n) + 2 * w, record[w]);
  }
  return file;
}

class ReferenceChainTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  ReferenceChainTest() : lib(GetParam()), end(2048 * GetParam()) {}
  void SetUp() override { ASSERT_EQ(lib.NX_Init(), end); }

  void enterSaveRestore() { lib.NX_Write(REG_STATUS, STATUS_SAVE_RESTORE); }
  // Every neuron committed with category 5, then the neurons of `free`
  // freed again.
  void fillThenFree(std::initializer_list<int> free) {
    lib.NX_Write(REG_FILL_CATEGORY, 5);
    for (int n : free) lib.NX_WriteNeuron(static_cast<uint16_t>(n), neuronRecord(0, 0).data());
  }

  ReferenceLibrary lib;
  const int end;  // the neuron count, what a chip answers as 2048
};

INSTANTIATE_TEST_SUITE_P(Chips, ReferenceChainTest, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return std::to_string(info.param) + "Chips"; });

TEST_P(ReferenceChainTest, EntryPointsAnswerTheNeuronCountWhereAChipAnswers2048) {
  ReferenceLibrary fresh(GetParam());
  EXPECT_EQ(fresh.NX_Write(REG_MAX_INFLUENCE_FIELD, 5), end);  // before NX_Init too
  EXPECT_EQ(fresh.NX_Write(REG_RESET_POINTER, 0), end);
  EXPECT_EQ(fresh.NX_Read(REG_MAX_INFLUENCE_FIELD), 0);
  EXPECT_EQ(fresh.NX_Init(), end);
  EXPECT_EQ(fresh.chip().capacity(), end);
  EXPECT_EQ(fresh.NX_Write(REG_MAX_INFLUENCE_FIELD, 5), end);
  EXPECT_EQ(fresh.NX_Write(REG_RESET_POINTER, 0), 0);
  std::vector<uint16_t> record(kNeuronRecordWords, 0);
  EXPECT_EQ(fresh.NX_ReadNeuron(0, record.data()), end);
  EXPECT_EQ(fresh.NX_WriteNeuron(0, record.data()), end);
  EXPECT_EQ(fresh.NX_WriteNeuron(0xFFFF, record.data()), end);
  EXPECT_EQ(fresh.NX_Read(REG_IDENTITY), 18);
}

TEST_P(ReferenceChainTest, NeuronPointerStepsThroughEveryJoinAndStopsAtTheEnd) {
  lib.NX_Write(REG_FILL_CATEGORY, 5);
  enterSaveRestore();
  lib.NX_Write(REG_RESET_POINTER, 0);
  for (int n = 0; n < end; ++n) ASSERT_EQ(lib.NX_Read(REG_CATEGORY), 5) << n;
  EXPECT_EQ(lib.chip().neuronPointer(), end);
  EXPECT_EQ(lib.NX_Read(REG_CATEGORY), 0xFFFF);
  EXPECT_EQ(lib.chip().neuronPointer(), end);
  for (uint16_t reg : {REG_NEURON_CONTEXT, REG_COMPONENT, REG_INFLUENCE_FIELD, REG_NEURON_ID})
    EXPECT_EQ(lib.NX_Read(reg), 0xFFFF) << reg;
  EXPECT_EQ(lib.chip().neuronPointer(), end);
  // Writes of the pointer neuron at the end touch nothing.
  lib.NX_Write(REG_CATEGORY, 0);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), end);
}

TEST_P(ReferenceChainTest, FillsReachTheLastNeuron) {
  lib.NX_Write(REG_DISTANCE, 200);
  lib.NX_Write(REG_FILL_COMPONENT, 77);
  lib.NX_Write(REG_FILL_CATEGORY, 3);
  for (int n : {0, 2047, end - 1}) {
    EXPECT_EQ(lib.chip().component(n, 200), 77) << n;
    EXPECT_EQ(lib.chip().category(n), 3) << n;
    EXPECT_EQ(lib.chip().neuron(n).identifier, 0) << n;  // fills leave identifiers alone
  }
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), end);
  lib.NX_Write(REG_FILL_CATEGORY, 0);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 0);
  EXPECT_EQ(lib.chip().category(end - 1), 0);
}

TEST_P(ReferenceChainTest, FullChainFiresEveryNeuronInNearestNeighbourModeAndStoresNothing) {
  lib.NX_Write(REG_FILL_CATEGORY, 5);
  lib.NX_Write(REG_STATUS, STATUS_KNN);
  const auto v = constantVector(3);
  EXPECT_EQ(lib.NX_RecoVector(v.data(), 256), 5);
  EXPECT_EQ(lib.chip().firingCount(), end);
  EXPECT_EQ(lib.NX_Read(REG_LAST_DISTANCE), 768);
  lib.NX_Write(REG_CATEGORY, 6);  // every neuron fired and is shrunk; nothing is committed
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), end);
  EXPECT_EQ(lib.chip().neuron(end - 1).influenceField, 768);
  for (int n : {0, 2047, end - 1}) EXPECT_EQ(lib.chip().component(n, 0), 0) << n;
}

TEST_P(ReferenceChainTest, LearningStopsCommittingOnceTheLastNeuronIsCommitted) {
  fillThenFree({5});
  ASSERT_EQ(lib.NX_Read(REG_COMMITTED), 5);
  const auto far = constantVector(200);
  lib.NX_RecoVector(far.data(), 256);
  lib.NX_Write(REG_CATEGORY, 9);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 5);
  EXPECT_EQ(lib.chip().category(5), 0);

  // With the last neuron free again the ready neuron is committed, whatever
  // the chips before it hold.
  lib.NX_WriteNeuron(static_cast<uint16_t>(end - 1), neuronRecord(0, 0).data());
  lib.NX_RecoVector(far.data(), 256);
  lib.NX_Write(REG_CATEGORY, 9);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), end - 1);  // neuron 5 closed the gap up to the freed last one
  EXPECT_EQ(lib.chip().category(5), 9);
  EXPECT_EQ(lib.chip().neuron(5).identifier, 6);
}

TEST_P(ReferenceChainTest, LastNeuronWrittenAndReadByIndexAndTheEndReadsNone) {
  auto record = neuronRecord(42, 7, 300);
  record[kNeuronIdentifierWord] = 99;
  const auto last = static_cast<uint16_t>(end - 1);
  EXPECT_EQ(lib.NX_WriteNeuron(last, record.data()), end);
  std::vector<uint16_t> back(kNeuronRecordWords, 0);
  EXPECT_EQ(lib.NX_ReadNeuron(last, back.data()), end);
  record[kNeuronIdentifierWord] = static_cast<uint16_t>(end);  // index + 1
  EXPECT_EQ(back, record);
  // Behind the free neurons before it: out of every pass.
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 0);

  lib.NX_Write(REG_RESET_POINTER, 0);
  lib.NX_Write(REG_DISTANCE, 17);
  EXPECT_EQ(lib.NX_WriteNeuron(static_cast<uint16_t>(end), record.data()), end);
  EXPECT_EQ(lib.chip().componentIndex(), 17);  // nothing at all changed
  EXPECT_EQ(lib.chip().neuronPointer(), 0);
  EXPECT_EQ(lib.NX_ReadNeuron(static_cast<uint16_t>(end), back.data()), end);
  EXPECT_EQ(back, std::vector<uint16_t>(kNeuronRecordWords, 0xFFFF));
}

// Two chips show the join, one the end; three would only cost time.
class ReferenceScoreChainTest : public ReferenceChainTest {};
INSTANTIATE_TEST_SUITE_P(Chips, ReferenceScoreChainTest, ::testing::Values(1, 2),
                         [](const auto& info) { return std::to_string(info.param) + "Chips"; });

TEST_P(ReferenceScoreChainTest, StrategyThreeStoresRecordsUpToTheNeuronCount) {
  // One record more than the first chip holds: all stored by a chain, the
  // last left out by a single chip.
  const uint16_t count = 2049;
  // Records on a grid 4 apart in component 0 and 64 apart in component 1:
  // a record that is not stored lies 64 from its nearest neighbour.
  std::vector<uint16_t> records(count * kVectorRecordWords, 0);
  for (size_t i = 0; i < count; ++i) {
    records[i * kVectorRecordWords] = static_cast<uint16_t>(i % 64 * 4);
    records[i * kVectorRecordWords + 1] = static_cast<uint16_t>(i / 64 * 64);
  }
  lib.NX_Write(REG_GLOBAL_CONTEXT, 0);
  std::array<uint16_t, 6> settings{0, 0, 0, kStrategyKnnScore, 1, 0};
  EXPECT_EQ(lib.NX_LearnVectors(records.data(), count, settings.data()), std::min<int>(count, end));
  EXPECT_EQ(lib.chip().category(2047), 2048);
  EXPECT_EQ(lib.chip().neuron(2047).identifier, 2048);
  if (end > 2048) {
    EXPECT_EQ(lib.chip().category(2048), 2049);
    EXPECT_EQ(lib.chip().component(2048, 1), 2048);
  }
  // Every stored record finds itself at distance 0; one left out finds its
  // neighbour at 64: 64 / 8.
  EXPECT_EQ(records[(count - 2) * kVectorRecordWords + kScoreWord], 0);
  EXPECT_EQ(records[(count - 1) * kVectorRecordWords + kScoreWord], end > 2048 ? 0 : 8);
}

TEST_P(ReferenceChainTest, SavedFileHoldsTheWholeChainAndLoadsBack) {
  fillThenFree({end - 1});
  const SavedKnowledge saved = lib.NX_SaveBRN();
  EXPECT_EQ(saved.result, end - 1);
  ASSERT_EQ(saved.bytes.size(), knowledgeFileBytes(end));
  EXPECT_EQ(fileWord(saved.bytes, knowledgeFileBytes(end - 2) + 2 * kNeuronCategoryWord), 5);
  EXPECT_EQ(fileWord(saved.bytes, knowledgeFileBytes(end - 1) + 2 * kNeuronCategoryWord), 0);

  lib.NX_Write(REG_COMMITTED, 0);
  EXPECT_EQ(lib.NX_LoadBRN(saved.bytes), end - 1);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), end - 1);
  EXPECT_EQ(lib.chip().neuron(end - 2).identifier, end - 1);
  EXPECT_EQ(lib.chip().neuron(2047).identifier, 2048);
}

TEST_P(ReferenceChainTest, FullChainLoadsFromAFileOfItsLength) {
  const auto file = knowledgeFile(end, knowledgeFileBytes(end));
  EXPECT_EQ(lib.NX_LoadBRN(file), end);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), end);
  EXPECT_EQ(lib.chip().neuron(end - 1).identifier, end);
  EXPECT_EQ(lib.chip().component(end - 1, 255), 9);
}

TEST_P(ReferenceChainTest, FileOfOneChipLoadsIntoAnyChain) {
  // Full: its 2048 neurons, and the first free neuron after them (if the
  // chain has one) takes the zero-filled record that follows the file.
  lib.NX_Write(REG_FILL_COMPONENT, 7);  // so that the zero record shows
  EXPECT_EQ(lib.NX_LoadBRN(knowledgeFile(2048, kKnowledgeFileBytes)), 2048);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 2048);
  if (end > 2048) {
    EXPECT_EQ(lib.chip().neuron(2048).context, 0);
    EXPECT_EQ(lib.chip().neuron(2048).identifier, 2049);
    EXPECT_EQ(lib.chip().neuron(2048).influenceField, 0);
  }
  // Short: what it holds.
  EXPECT_EQ(lib.NX_LoadBRN(knowledgeFile(3, kKnowledgeFileBytes)), 3);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), 3);
}

TEST_P(ReferenceChainTest, FileLongerThanTheChainIsRefusedAndChangesNothing) {
  lib.NX_Write(REG_FILL_CATEGORY, 5);
  lib.NX_WriteNeuron(3, neuronRecord(11, 0).data());
  lib.NX_Write(REG_MAX_INFLUENCE_FIELD, 0x8000);
  lib.NX_Write(REG_STATUS, STATUS_KNN);
  lib.NX_Write(REG_AUX_STATUS, 0x1234);
  lib.NX_Write(REG_DISTANCE, 9);
  lib.NX_InitProject();
  std::vector<uint8_t> project(kProjectRecordBytes), after(kProjectRecordBytes);
  lib.NX_ReadProject(project.data());

  std::vector<uint16_t> registers;
  for (uint16_t reg = 0; reg <= 31; ++reg)
    if (reg != REG_COMPONENT && reg != REG_CATEGORY) registers.push_back(lib.NX_Read(reg));

  for (size_t extra : {size_t{1}, kNeuronRecordBytes, 2048 * kNeuronRecordBytes}) {
    auto file = knowledgeFile(end + 1, knowledgeFileBytes(end) + extra, 50);
    for (size_t b = kNeuronRecordsOffset - kKnowledgeHeaderBytes; b < kNeuronRecordsOffset; ++b) file[b] = 0x33;
    EXPECT_EQ(lib.NX_LoadBRN(file), 0) << extra;
    lib.NX_ReadProject(after.data());
    EXPECT_EQ(after, project) << extra;
    std::vector<uint16_t> now;
    for (uint16_t reg = 0; reg <= 31; ++reg)
      if (reg != REG_COMPONENT && reg != REG_CATEGORY) now.push_back(lib.NX_Read(reg));
    EXPECT_EQ(now, registers) << extra;
    EXPECT_EQ(lib.chip().componentIndex(), 9);
    EXPECT_EQ(lib.chip().category(3), 0);
    EXPECT_EQ(lib.chip().component(3, 0), 11);
    EXPECT_EQ(lib.chip().category(end - 1), 5);
  }
  // One byte shorter is the chain's own length, which loads.
  EXPECT_EQ(lib.NX_LoadBRN(knowledgeFile(end, knowledgeFileBytes(end))), end);
}

TEST_P(ReferenceChainTest, FileLongerThanTheChainIsRefusedBeforeNxInitToo) {
  ReferenceLibrary fresh(GetParam());
  auto file = knowledgeFile(1, knowledgeFileBytes(end) + 1);
  file[0] = 'X';
  EXPECT_EQ(fresh.NX_LoadBRN(file), 0);
  std::vector<uint8_t> project(kProjectRecordBytes, 0xAA);
  fresh.NX_ReadProject(project.data());
  EXPECT_EQ(project[0], 0);
  // A file of the chain's length replaces the project record and loads no
  // neuron: the capacity is 0.
  file.resize(knowledgeFileBytes(end));
  EXPECT_EQ(fresh.NX_LoadBRN(file), 0);
  fresh.NX_ReadProject(project.data());
  EXPECT_EQ(project[0], 'X');
}

// The joins only show on chains.
class ReferenceJoinTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  ReferenceJoinTest() : lib(GetParam()), end(2048 * GetParam()) {}
  void SetUp() override { ASSERT_EQ(lib.NX_Init(), end); }

  ReferenceLibrary lib;
  const int end;
};

INSTANTIATE_TEST_SUITE_P(Chains, ReferenceJoinTest, ::testing::Values(2, 3),
                         [](const auto& info) { return std::to_string(info.param) + "Chips"; });

TEST_P(ReferenceJoinTest, ReadyNeuron2048IsCommittedByALessonWithIdentifier2049) {
  // The first chip full, neuron 2048 free, and the last neuron free so that
  // learning still commits.
  lib.NX_Write(REG_FILL_CATEGORY, 5);
  lib.NX_WriteNeuron(2048, neuronRecord(0, 0).data());
  lib.NX_WriteNeuron(static_cast<uint16_t>(end - 1), neuronRecord(0, 0).data());
  ASSERT_EQ(lib.NX_Read(REG_COMMITTED), 2048);
  const auto far = constantVector(200);
  EXPECT_EQ(lib.NX_RecoVector(far.data(), 256), 0xFFFF);
  EXPECT_EQ(lib.chip().component(2048, 255), 200);  // the ready neuron took the vector
  EXPECT_EQ(lib.chip().component(2047, 255), 0);
  lib.NX_Write(REG_CATEGORY, 9);
  EXPECT_EQ(lib.NX_Read(REG_COMMITTED), end - 1);  // the gap closed up to the free last neuron
  const Neuron n = lib.chip().neuron(2048);
  EXPECT_EQ(n.category, 9);
  EXPECT_EQ(n.identifier, 2049);
  EXPECT_EQ(n.influenceField, 0x4000);
  EXPECT_EQ(lib.NX_RecoVector(far.data(), 256), 9);
  EXPECT_EQ(lib.NX_Read(REG_NEURON_ID), 2049);
}

TEST_P(ReferenceJoinTest, NeuronsOnBothSidesOfTheJoinFireInNeuronOrder) {
  // Neurons 0 to 2049 committed far away; 2047 and 2048 at the vector.
  for (uint16_t n = 0; n < 2050; ++n)
    lib.NX_WriteNeuron(n, neuronRecord(n == 2047 || n == 2048 ? 10 : 250, n == 2048 ? 3 : 6, 100).data());
  ASSERT_EQ(lib.NX_Read(REG_COMMITTED), 2050);
  const auto v = constantVector(10);
  EXPECT_EQ(lib.NX_RecoVector(v.data(), 256), 3);  // smaller category, later neuron
  EXPECT_EQ(lib.NX_Read(REG_NEURON_ID), 2049);
  EXPECT_EQ(lib.chip().firingCount(), 2);
  EXPECT_EQ(lib.chip().firingEntry(0).identifier, 2048);
  EXPECT_EQ(lib.NX_Read(REG_STATUS) & (STATUS_UNCERTAIN | STATUS_IDENTIFIED), STATUS_UNCERTAIN);
  EXPECT_EQ(lib.NX_Read(REG_CATEGORY), 6);
  EXPECT_EQ(lib.NX_Read(REG_NEURON_ID), 2048);

  // Equal categories: neuron order across the join.
  lib.NX_WriteNeuron(2048, neuronRecord(10, 6, 100).data());
  EXPECT_EQ(lib.NX_RecoVector(v.data(), 256), 6);
  EXPECT_EQ(lib.NX_Read(REG_NEURON_ID), 2048);
  EXPECT_EQ(lib.NX_Read(REG_CATEGORY), 6);
  EXPECT_EQ(lib.NX_Read(REG_NEURON_ID), 2049);
}

TEST_P(ReferenceJoinTest, SaveRestoreWriteAtThePointerPastTheJoinSetsIdentifierIndexPlusOne) {
  lib.NX_Write(REG_STATUS, STATUS_SAVE_RESTORE);
  lib.NX_Write(REG_RESET_POINTER, 0);
  for (int n = 0; n < end - 1; ++n) lib.NX_Read(REG_CATEGORY);
  lib.NX_Write(REG_CATEGORY, 4);
  EXPECT_EQ(lib.chip().neuron(end - 1).identifier, end);
  EXPECT_EQ(lib.chip().neuronPointer(), end);
}

TEST_P(ReferenceJoinTest, FileOfAChipPlusOneNeuronLoadsIntoAChain) {
  const auto file = knowledgeFile(2049, knowledgeFileBytes(2049));
  EXPECT_EQ(lib.NX_LoadBRN(file), 2049);
  EXPECT_EQ(lib.chip().neuron(2048).identifier, 2049);
  EXPECT_EQ(lib.chip().category(2048), 4);
  // A single chip refuses that file.
  ReferenceLibrary chip(1);
  chip.NX_Init();
  EXPECT_EQ(chip.NX_LoadBRN(file), 0);
}

}  // namespace
}  // namespace oculon::reference
