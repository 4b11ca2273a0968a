// Where each lesson of a network was taught, kept in a small text file
// beside its knowledge file ("lessons.brn.lessons"), since the knowledge
// file's layout has no room for it.  Programs that do not know the file
// pass it by, and a knowledge file without one loads as it always did.  A
// fingerprint of the knowledge file's bytes ties the places to the file
// they were saved with: places of another version are left out.
//
//   roadmind lessons 1
//   knowledge 9c1e0a5f3b2d4e71 3
//   lesson 1 360 400 300 0 400 300 0 1
//
// A lesson line holds its number, the category taught, where the car stood
// and its heading when the view was taken, where the car stood at Enter
// (its mark on the road), the neuron it made or that already knew the view
// (-1 for none), and 1 when it made that neuron.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace roadmind {

struct LessonPlace {
  int number = 0;
  uint16_t category = 0;  // as taught
  int16_t viewX = 0, viewY = 0, viewHeading = 0;
  int16_t markX = 0, markY = 0;
  int neuron = -1;
  bool made = false;
  bool operator==(const LessonPlace&) const = default;
};

struct LessonPlaces {
  uint64_t fingerprint = 0;  // of the knowledge file's bytes
  int neurons = 0;           // the network's committed neurons
  std::vector<LessonPlace> lessons;
};

// Files larger than this are refused unread: far more than the lessons of
// the largest network.
inline constexpr size_t kLessonPlacesMaxBytes = 8 << 20;

// The file beside `knowledgePath`.
std::string lessonPlacesPath(const std::string& knowledgePath);

std::string formatLessonPlaces(const LessonPlaces& places);

// Reads the text of such a file; on failure `error` says why ("line 3: ...")
// and nothing is returned but an empty list.
LessonPlaces parseLessonPlaces(std::string_view text, std::string& error);

// The fingerprint of the file at `path` (FNV-1a of its bytes); false with
// `error` when it cannot be read.
bool fileFingerprint(const std::string& path, uint64_t& fingerprint, std::string& error);

}  // namespace roadmind
