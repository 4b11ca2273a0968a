// The file of lesson places beside a knowledge file: written and read back
// alike, and anything else refused with the line and the reason.
#include "app/lesson_places.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace roadmind {
namespace {

// A round trip that covers negative coordinates and a lesson with no neuron (-1, not made);
// operator== compares every field.
TEST(LessonPlacesTest, WrittenAndReadBackAlike) {
  LessonPlaces p;
  p.fingerprint = 0x9c1e0a5f3b2d4e71ull;
  p.neurons = 3;
  p.lessons = {{1, 360, 400, 300, 0, 400, 300, 0, true},
               {2, 15, 410, 250, 30, 412, 246, 1, true},
               {3, 345, 20, -24, 355, -3, 20, -1, false}};
  std::string error;
  const LessonPlaces back = parseLessonPlaces(formatLessonPlaces(p), error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(back.fingerprint, p.fingerprint);
  EXPECT_EQ(back.neurons, 3);
  EXPECT_EQ(back.lessons, p.lessons);
  EXPECT_EQ(lessonPlacesPath("/tmp/lessons.brn"), "/tmp/lessons.brn.lessons");
}

// Each bad text must give its exact message, with the line number, and leave no lessons.
TEST(LessonPlacesTest, AnythingElseIsRefusedWithTheLineAndWhy) {
  const std::string head = "roadmind lessons 1\nknowledge 9c1e0a5f3b2d4e71 3\n";
  const struct {
    std::string text, error;
  } cases[] = {
      {"", "line 1: empty"},
      {"Left at the big tree.\n", "line 1: not a file of lesson places"},
      {"roadmind lessons 2\nknowledge 9c1e0a5f3b2d4e71 3\n", "line 1: not a file of lesson places"},
      {"roadmind lessons 1\n", "line 1: no \"knowledge\" line"},
      {"roadmind lessons 1\nknowledge 9c1e 3\n", "line 2: expected \"knowledge FINGERPRINT NEURONS\""},
      {head + "lesson 1 360 400 300 0 400 300 0\n", "line 3: expected a lesson of nine numbers"},
      {head + "lesson 1 360 400 300 360 400 300 0 1\n",
       "line 3: number 5 of the lesson is not a whole number from 0 to 359"},
      {head + "lesson 1 360 40000 300 0 400 300 0 1\n",
       "line 3: number 3 of the lesson is not a whole number from -32768 to 32767"},
      {head + "lesson 1 360 4x0 300 0 400 300 0 1\n",
       "line 3: number 3 of the lesson is not a whole number from -32768 to 32767"},
      {head + "lesson 1 360 400 300 0 400 300 -1 1\n", "line 3: a lesson that made no neuron cannot have made one"},
      {head + std::string(kLessonPlacesMaxBytes, '#'), "longer than 8388608 bytes"},
  };
  for (const auto& c : cases) {
    std::string error;
    const LessonPlaces p = parseLessonPlaces(c.text, error);
    EXPECT_EQ(error, c.error) << c.text.substr(0, 80);
    EXPECT_TRUE(p.lessons.empty());
  }
  std::string error;
  // A comment and a blank line between the header and the knowledge line, all with CR LF ends,
  // still parse; a fingerprint of 1 shows the hex was read.
  EXPECT_EQ(parseLessonPlaces("roadmind lessons 1\r\n# kept by hand\r\n\r\nknowledge 0000000000000001 0\r\n", error)
                .fingerprint,
            1u)
      << "Windows line ends and comments are read";
  EXPECT_EQ(error, "");
}

// Files that differ only in the case of their last letter must get different fingerprints; a
// missing file fails with the open message.
TEST(LessonPlacesTest, FingerprintTellsFilesApart) {
  const std::string a = ::testing::TempDir() + "places-a.bin", b = ::testing::TempDir() + "places-b.bin";
  std::ofstream(a) << "one network";
  std::ofstream(b) << "one networK";
  uint64_t fa = 0, fb = 0;
  std::string error;
  ASSERT_TRUE(fileFingerprint(a, fa, error));
  ASSERT_TRUE(fileFingerprint(b, fb, error));
  EXPECT_NE(fa, fb);
  EXPECT_FALSE(fileFingerprint(a + ".missing", fa, error));
  EXPECT_EQ(error, "cannot open " + a + ".missing");
  std::remove(a.c_str());
  std::remove(b.c_str());
}

}  // namespace
}  // namespace roadmind
