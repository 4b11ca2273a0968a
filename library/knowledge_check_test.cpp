// NX_CheckBRN takes every file the library writes, refuses files of another
// layout saying why, and changes nothing either way.
#include <filesystem>
#include <functional>

#include "library/knowledge_layout.h"
#include "library/library_test_support.h"

namespace oculon::library::testing {
namespace {

using Bytes = std::vector<uint8_t>;
// kRecords is where record 0 starts: after the 5160-byte project record and the 14-byte header. At
// 520 bytes a record, a file for one chip of 2048 neurons is 5174 + 2048 × 520 = 1070134 bytes
// long.
constexpr size_t kRecords = 5174;
constexpr size_t kRecordBytes = 520;

class KnowledgeCheckTest : public LibraryTest {
 protected:
  ScratchFolder folder;

  // A file the library wrote, of `lessons` neurons.
  Bytes saved(int lessons) {
    // NX_Init empties the engine first, so the file holds exactly `lessons` neurons. Lesson i
    // broadcasts a vector that is all 60·i and teaches category 5 + i, which is never 0.
    NX_Init();
    for (int i = 0; i < lessons; ++i) {
      std::vector<uint16_t> v(256, static_cast<uint16_t>(60 * i));
      NX_RecoVector(v.data(), 256);
      NX_Write(REG_CATEGORY, static_cast<uint16_t>(5 + i));
    }
    const std::string path = folder.file("saved.brn");
    NX_SaveBRN(path.c_str());
    return readBytes(path);
  }
  // NX_CheckBRN's result and text for a file of `bytes`.
  std::pair<int32_t, std::string> check(const Bytes& bytes) {
    // Every call writes the same path. NX_CheckBRN clears the last file error before it starts, so
    // a file it accepts leaves the text empty.
    const std::string path = folder.file("checked.brn");
    writeBytes(path, bytes);
    const int32_t result = NX_CheckBRN(path.c_str(), nullptr);
    return {result, NX_LastFileError()};
  }
};

TEST_F(KnowledgeCheckTest, FilesTheLibraryWritesAreTakenWithTheirNeurons) {
  for (int lessons : {0, 1, 3}) {
    const auto [neurons, text] = check(saved(lessons));
    EXPECT_EQ(neurons, lessons);
    EXPECT_EQ(text, "") << lessons << " lessons";
  }
  // After the loop, checked.brn holds the file of three lessons, and its 2048 records make up one
  // chip.
  uint16_t chips = 0;
  NX_CheckBRN(folder.file("checked.brn").c_str(), &chips);
  EXPECT_EQ(chips, 1);
}

TEST_F(KnowledgeCheckTest, AStoreCommittedByACategoryFillIsTaken) {
  // A category fill commits every neuron and leaves their identifiers 0.
  NX_Write(REG_FILL_CATEGORY, 9);
  const std::string path = folder.file("filled.brn");
  // A fill commits all 2048 records, so the record check reaches n == capacity and accepts the
  // store without looking for a free record. Identifier 0 passes because a committed record may be
  // numbered either n + 1 or 0.
  ASSERT_EQ(NX_SaveBRN(path.c_str()), 2048);
  EXPECT_EQ(NX_CheckBRN(path.c_str(), nullptr), 2048) << NX_LastFileError();
}

TEST_F(KnowledgeCheckTest, AFullStoreWithoutAFreeRecordIsTaken) {
  // Two records with capacity 2. Byte 2·258 = 516 is the low byte of the identifier, and byte
  // 2·259 = 518 is the low byte of the category.
  Bytes full(kRecords + 2 * kRecordBytes, 0);
  for (int n = 0; n < 2; ++n) {
    uint8_t* r = full.data() + kRecords + n * kRecordBytes;
    r[2 * 258] = static_cast<uint8_t>(n + 1);
    r[2 * 259] = 7;
  }
  // Passing capacity 2 straight in makes 5174 + 2 × 520 the expected length. Neuron 1 is the last
  // record, so no free record follows it.
  const LayoutCheck result = checkKnowledgeRecords(full, 2);
  ASSERT_TRUE(result.layout.has_value()) << result.problem;
  EXPECT_EQ(result.layout->neurons, 2);
}

TEST_F(KnowledgeCheckTest, OtherLayoutsAreRefusedWithTheirReason) {
  // The good file holds 3 neurons, so record 3 is its first free record and records 4 to 2047 are
  // all zero.
  const Bytes good = saved(3);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  // One extra byte takes the file past the 1070134 bytes this engine holds, so it is judged by
  // length alone: (1070135 − 5174) mod 1064960 = 1. The two-chip size is a whole length, but too
  // large, so it gets the "holds" text. Record 1's identifier becomes 9 instead of 2. Free record
  // 3 gets the number 1, which is neither 0 nor 4. Byte 33 of record 700 lands beyond the free
  // record.
  const Case cases[] = {
      {"a text file renamed",
       [](Bytes& b) {
         b.assign({'r', 'o', 'a', 'd', '\n'});
       },
       "is not a knowledge file: it is 5 bytes long, a knowledge file 1070134"},
      {"an empty file", [](Bytes& b) { b.clear(); }, "is not a knowledge file: it is empty"},
      {"a cut file", [](Bytes& b) { b.resize(b.size() - kRecordBytes); },
       "is 1069614 bytes long, a knowledge file 1070134"},
      {"one byte too many", [](Bytes& b) { b.push_back(0); }, "is 1070135 bytes long"},
      {"the file of a network of two chips", [](Bytes& b) { b.resize(kRecords + 4096 * kRecordBytes); },
       "holds a network of 2 chips (4096 neurons); this engine has 1 chip (2048 neurons)"},
      {"a committed record that is no neuron", [](Bytes& b) { b[kRecords + kRecordBytes + 2 * 258] = 9; },
       "record 1 does not read as a neuron"},
      {"a free record with a stray number", [](Bytes& b) { b[kRecords + 3 * kRecordBytes + 2 * 258] = 1; },
       "record 3, which ends the network"},
      {"data after the end of the network", [](Bytes& b) { b[kRecords + 700 * kRecordBytes + 33] = 1; },
       "record 700 lies after the end of the network"},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.damage(b);
    const auto [result, text] = check(b);
    EXPECT_EQ(result, -1) << c.name;
    EXPECT_NE(text.find(c.reason), std::string::npos) << c.name << ": " << text;
    // rfind with position 0 matches only at the start, so this checks that the text begins with
    // the path.
    EXPECT_EQ(text.rfind(folder.file("checked.brn"), 0), 0u) << c.name << ": the text names the file: " << text;
  }
}

TEST_F(KnowledgeCheckTest, FilesThatCannotBeReadAreRefused) {
  // A missing file fails at fopen, and the text ends in the system's wording for ENOENT.
  const std::string missing = folder.file("missing.brn");
  EXPECT_EQ(NX_CheckBRN(missing.c_str(), nullptr), -1);
  EXPECT_EQ(std::string(NX_LastFileError()), "cannot open " + missing + ": No such file or directory");
  // NX_CheckBRN calls stat before fopen, so a folder gets its own text instead of a read failure.
  std::filesystem::create_directory(folder.file("folder.brn"));
  EXPECT_EQ(NX_CheckBRN(folder.file("folder.brn").c_str(), nullptr), -1);
  EXPECT_EQ(std::string(NX_LastFileError()), "cannot read " + folder.file("folder.brn") + ": it is a folder");
}

TEST_F(KnowledgeCheckTest, CheckingChangesNothing) {
  const Bytes three = saved(3);
  // The engine's state is built, observed, and then built again by the same steps. Any difference
  // after the two checks therefore comes from NX_CheckBRN.
  saved(2);  // the engine now holds two neurons
  NX_Write(REG_STATUS, STATUS_KNN);
  const std::vector<uint16_t> v(256, 40);
  NX_RecoVector(v.data(), 256);
  const std::vector<uint16_t> before = observeEngine();
  saved(2);
  NX_Write(REG_STATUS, STATUS_KNN);
  NX_RecoVector(v.data(), 256);
  Bytes bad = three;
  // One byte short turns the file into a refusal, so both the accepting path and the refusing path
  // run.
  bad.pop_back();
  EXPECT_EQ(check(three).first, 3);
  EXPECT_EQ(check(bad).first, -1);
  EXPECT_EQ(observeEngine(), before);
}

}  // namespace
}  // namespace oculon::library::testing
