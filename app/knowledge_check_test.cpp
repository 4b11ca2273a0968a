// The application's knowledge-file check: it takes every file the library
// writes and refuses files of another layout, saying why.
#include <gtest/gtest.h>

#include <functional>

#include "app/headless_view.h"
#include "app/knowledge_check.h"
#include "app/library_for_tests.h"
#include "app/trainer.h"
#include "testing/scratch_files.h"

namespace roadmind {
namespace {

using Bytes = std::vector<uint8_t>;
// The 5160 project bytes plus the 14 header bytes: where the neuron records begin.
constexpr size_t kRecords = 5174;
constexpr size_t kRecordBytes = 520;

class KnowledgeCheckTest : public ::testing::Test {
 protected:
  oculon::testing::ScratchFolder folder;
  HeadlessView view;
  Trainer trainer{library(), view};

  // A file the library wrote, of `lessons` neurons.
  Bytes saved(int lessons) {
    trainer.start(nullptr);
    for (int i = 0; i < lessons; ++i) {
      // Each lesson gets its own feature vector, 60 * i in every element, and its own argument 5 +
      // i, so no two lessons are alike.
      trainer.state().featureVector.fill(static_cast<uint16_t>(60 * i));
      trainer.learn(static_cast<uint16_t>(5 + i));
    }
    const std::string path = folder.file("saved.brn");
    library().NX_SaveBRN(path.c_str());
    return oculon::testing::readBytes(path);
  }
  // The bytes go through a file, so the whole path, reading included, is checked.
  std::optional<std::string> check(const Bytes& bytes) {
    const std::string path = folder.file("checked.brn");
    oculon::testing::writeBytes(path, bytes);
    return knowledgeFileProblem(path);
  }
};

TEST_F(KnowledgeCheckTest, FilesTheLibraryWritesAreTaken) {
  for (int lessons : {0, 1, 3}) EXPECT_EQ(check(saved(lessons)), std::nullopt) << lessons << " lessons";
}

TEST_F(KnowledgeCheckTest, FullStoreWithoutAFreeRecordIsTaken) {
  // Two neurons fill a store of two: no free record ends the network.
  Bytes full(kRecords + 2 * kRecordBytes, 0);
  for (int n = 0; n < 2; ++n) {
    uint8_t* r = full.data() + kRecords + n * kRecordBytes;
    r[2 * 258] = static_cast<uint8_t>(n + 1);
    r[2 * 259] = 7;
  }
  EXPECT_EQ(knowledgeLayoutProblem(full, 2), std::nullopt);
}

TEST_F(KnowledgeCheckTest, OtherLayoutsAreRefusedWithTheirReason) {
  const Bytes good = saved(3);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  // Each case damages a copy of a three-lesson file: the cut file is 1070134 - 520 = 1069614 bytes
  // long; record 1 must read 2, not 9; record 3 is the free one, so identifier 1 is neither 0 nor
  // 4; and a byte 33 into record 700 lies past the free record.
  const Case cases[] = {
      {"a text file renamed", [](Bytes& b) { b.assign({'r', 'o', 'a', 'd', '\n'}); }, "is not a knowledge file: it is 5 bytes long"},
      {"an empty file", [](Bytes& b) { b.clear(); }, "is not a knowledge file: it is empty"},
      {"a cut file", [](Bytes& b) { b.resize(b.size() - kRecordBytes); }, "is 1069614 bytes long, a knowledge file 1070134"},
      {"one byte too many", [](Bytes& b) { b.push_back(0); }, "is 1070135 bytes long"},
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
    const std::optional<std::string> problem = check(b);
    ASSERT_TRUE(problem.has_value()) << c.name;
    EXPECT_NE(problem->find(c.reason), std::string::npos) << c.name << ": " << *problem;
  }
}

TEST_F(KnowledgeCheckTest, FilesThatCannotBeReadAreRefused) {
  // The expected text is the C library's message for a missing file.
  EXPECT_EQ(knowledgeFileProblem(folder.file("missing.brn")), "cannot be read: No such file or directory");
  std::filesystem::create_directory(folder.file("folder.brn"));
  EXPECT_EQ(knowledgeFileProblem(folder.file("folder.brn")), "cannot be read: it is a folder");
}

}  // namespace
}  // namespace roadmind
