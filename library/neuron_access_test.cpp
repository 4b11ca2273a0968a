// NX_ReadNeuron, NX_WriteNeuron and the project record.
#include <cstring>

#include "library/library_test_support.h"

namespace oculon::library::testing {
namespace {

using NeuronAccessTest = LibraryTest;

TEST_F(NeuronAccessTest, WrittenNeuronReadsBackWithIdentifierFromItsIndex) {
  NeuronRecord in = neuron(7, 0);
  for (int k = 0; k < 256; ++k) in.components[k] = static_cast<uint16_t>(k * 3);
  in.identifier = 99;
  in.context = 4;
  in.influenceField = 1234;
  // Both entry points return the store's neuron count, 2048 here.
  EXPECT_EQ(NX_WriteNeuron(0, words(in)), 2048);
  EXPECT_EQ(NX_Read(REG_COMMITTED), 1);
  NeuronRecord out{};
  EXPECT_EQ(NX_ReadNeuron(0, words(out)), 2048);
  // The 99 written is not kept: the identifier reads back as index + 1. The expectation takes 1
  // before the byte-for-byte compare.
  in.identifier = 1;
  EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

TEST_F(NeuronAccessTest, TransfersRestoreTheStatusWord) {
  // A non-default mode, so that the transfers' switch to save-and-restore mode shows if the word
  // were not put back.
  NX_Write(REG_STATUS, STATUS_KNN | STATUS_IDENTIFIED);
  NeuronRecord r = neuron(3, 1);
  NX_WriteNeuron(5, words(r));
  NX_ReadNeuron(5, words(r));
  EXPECT_EQ(NX_Read(REG_STATUS), STATUS_KNN | STATUS_IDENTIFIED);
  EXPECT_EQ(r.category, 3);
  EXPECT_EQ(NX_Read(REG_COMMITTED), 0) << "neuron 5 stands behind free neurons";
}

TEST_F(NeuronAccessTest, FreeNeuronAndIndexPastTheStore) {
  NeuronRecord r{};
  // A free neuron reads category 0 and context 1. Index 2048 is past the store and reads 0xFFFF in
  // all 260 words.
  NX_ReadNeuron(3, words(r));
  EXPECT_EQ(r.category, 0);
  EXPECT_EQ(r.context, 1);
  NX_ReadNeuron(2048, words(r));
  for (int w = 0; w < 260; ++w) ASSERT_EQ(words(r)[w], 0xFFFF) << w;
}

TEST_F(NeuronAccessTest, WriteWithIndexPastTheStoreMakesNoRegisterAccess) {
  NX_Write(REG_DISTANCE, 5);  // component index 5
  NeuronRecord r = neuron(9, 1);
  // Both writes return before seekNeuron, so the component index set above stays at 5.
  EXPECT_EQ(NX_WriteNeuron(2048, words(r)), 2048);
  EXPECT_EQ(NX_WriteNeuron(0xFFFF, words(r)), 2048);
  NX_Write(REG_FILL_COMPONENT, 77);  // lands where the index still is
  NeuronRecord out{};
  NX_ReadNeuron(0, words(out));
  EXPECT_EQ(out.components[5], 77);
  // Only component 5 took the value, so the index was never moved.
  EXPECT_EQ(out.components[0], 0);
}

TEST_F(NeuronAccessTest, WriteBeforeInitChangesNothing) {
  // This is the state before NX_Init, in which writeNeuron returns because the engine is not
  // present.
  resetToLoadState();
  NeuronRecord r = neuron(9, 1);
  NX_WriteNeuron(0, words(r));
  EXPECT_EQ(NX_Read(REG_COMMITTED), 0);
  EXPECT_EQ(NX_Read(REG_NEURON_ID), 0);
}

TEST_F(NeuronAccessTest, InitProjectFillsNamesAndRegisterWords) {
  NX_Write(REG_MAX_INFLUENCE_FIELD, 0x8000);
  NX_Write(REG_STATUS, STATUS_KNN);
  NX_InitProject();
  std::vector<uint8_t> b(5160);
  NX_ReadProject(b.data());
  // Three 20-byte fields padded with spaces: the project name, then the first two category names.
  const std::string head(b.begin(), b.begin() + 60);
  EXPECT_EQ(head, "NewProject          Unknown             Category1           ");
  EXPECT_EQ(std::string(b.begin() + 60, b.begin() + 5140), std::string(5080, ' '));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 5140, b.begin() + 5152), std::vector<uint8_t>(12, 0));
  // The words from 5152 on hold registers 6, 7, 11 and 13, in that order, as they stood when the
  // record was initialised.
  EXPECT_EQ(le16(b, 5152), 2);
  EXPECT_EQ(le16(b, 5154), 0x8000);
  EXPECT_EQ(le16(b, 5156), 1);
  EXPECT_EQ(le16(b, 5158), STATUS_KNN);
}

TEST_F(NeuronAccessTest, WriteProjectThenReadProjectRoundTrips) {
  std::vector<uint8_t> in(5160);
  // The pattern repeats only every 256 bytes, so a copy shifted by any smaller offset would not
  // match.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7);
  NX_WriteProject(in.data());
  std::vector<uint8_t> out(5160);
  NX_ReadProject(out.data());
  EXPECT_EQ(in, out);
}

}  // namespace
}  // namespace oculon::library::testing
