/*
 * Writes and reads the text file of lesson places, and fingerprints a knowledge file.
 * formatLessonPlaces writes the header line, a knowledge line and one line per lesson.
 * parseLessonPlaces splits the text into lines and words and checks each value against the ranges
 * the formatter can produce, refusing the whole file at its first bad line. fileFingerprint hashes
 * a file's bytes so that a caller can tie the places to one knowledge file.
 */
#include "app/lesson_places.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <fstream>

namespace roadmind {

namespace {

// Matched whole: any other version number, or extra text on the first line, refuses the file.
constexpr std::string_view kFirstLine = "roadmind lessons 1";
constexpr int kMostLessons = 1000000;
// The highest neuron index a lesson may name; the knowledge line allows one more than this as a
// neuron count.
constexpr int kMostNeuron = 65535;

// Splits on runs of spaces and tabs and drops empty words, so two spaces, a, a tab, b and a space
// give the words a and b.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) out.push_back(line.substr(start, at - start));
  }
  return out;
}

// A whole number within [low, high], nothing else in the word.
bool number(std::string_view word, long long low, long long high, long long& value) {
  // from_chars accepts no leading plus sign or space, and the end check refuses trailing text, so
  // "4x0" stops after the 4 and fails.
  const auto [end, problem] = std::from_chars(word.data(), word.data() + word.size(), value);
  return problem == std::errc() && end == word.data() + word.size() && value >= low && value <= high;
}

}  // namespace

std::string lessonPlacesPath(const std::string& knowledgePath) { return knowledgePath + ".lessons"; }

std::string formatLessonPlaces(const LessonPlaces& p) {
  std::string out(kFirstLine);
  char line[160];
  // The %016 format pads the fingerprint to the sixteen lowercase hex digits the parser requires;
  // 160 bytes hold nine int values with room to spare.
  std::snprintf(line, sizeof line, "\nknowledge %016" PRIx64 " %d\n", p.fingerprint, p.neurons);
  out += line;
  for (const LessonPlace& l : p.lessons) {
    std::snprintf(line, sizeof line, "lesson %d %u %d %d %d %d %d %d %d\n", l.number, unsigned{l.category}, l.viewX,
                  l.viewY, l.viewHeading, l.markX, l.markY, l.neuron, l.made ? 1 : 0);
    out += line;
  }
  return out;
}

LessonPlaces parseLessonPlaces(std::string_view text, std::string& error) {
  LessonPlaces places;
  error.clear();
  auto fail = [&](int lineNumber, const std::string& why) {
    error = "line " + std::to_string(lineNumber) + ": " + why;
    return LessonPlaces{};
  };
  if (text.size() > kLessonPlacesMaxBytes) {
    error = "longer than " + std::to_string(kLessonPlacesMaxBytes) + " bytes";
    return {};
  }
  int lineNumber = 0;
  bool header = false, knowledge = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline; text that ends in one ends the loop without an extra empty
    // line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    // Drops a carriage return so that Windows line ends read the same.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> w = words(line);
    if (!header) {
      if (line != kFirstLine) return fail(lineNumber, "not a file of lesson places");
      header = true;
      continue;
    }
    // Blank lines and lines whose first word starts with '#' are skipped anywhere after the
    // header, even before the knowledge line.
    if (w.empty() || w[0].front() == '#') continue;
    if (!knowledge) {
      long long neurons = 0;
      uint64_t fingerprint = 0;
      // Base-16 from_chars takes either letter case; requiring sixteen digits refuses short
      // fingerprints such as 9c1e.
      const bool hex =
          w.size() == 3 && w[1].size() == 16 &&
          std::from_chars(w[1].data(), w[1].data() + w[1].size(), fingerprint, 16).ptr == w[1].data() + w[1].size();
      if (w[0] != "knowledge" || !hex || !number(w[2], 0, kMostNeuron + 1, neurons))
        return fail(lineNumber, "expected \"knowledge FINGERPRINT NEURONS\"");
      places.fingerprint = fingerprint;
      places.neurons = static_cast<int>(neurons);
      knowledge = true;
      continue;
    }
    if (w[0] != "lesson" || w.size() != 10) return fail(lineNumber, "expected a lesson of nine numbers");
    long long v[9];
    // Ranges in file order: number, category, view x and y, heading 0 to 359, mark x and y, neuron
    // (-1 for none), made flag.
    const long long low[9] = {1, 0, -32768, -32768, 0, -32768, -32768, -1, 0};
    const long long high[9] = {kMostLessons, 65535, 32767, 32767, 359, 32767, 32767, kMostNeuron, 1};
    for (int i = 0; i < 9; ++i)
      if (!number(w[i + 1], low[i], high[i], v[i]))
        return fail(lineNumber, "number " + std::to_string(i + 1) + " of the lesson is not a whole number from " +
                                    std::to_string(low[i]) + " to " + std::to_string(high[i]));
    if (v[8] == 1 && v[7] < 0) return fail(lineNumber, "a lesson that made no neuron cannot have made one");
    // Checked before the push, so the list stops at kMostLessons entries.
    if (places.lessons.size() >= static_cast<size_t>(kMostLessons)) return fail(lineNumber, "too many lessons");
    places.lessons.push_back(LessonPlace{static_cast<int>(v[0]), static_cast<uint16_t>(v[1]),
                                         static_cast<int16_t>(v[2]), static_cast<int16_t>(v[3]),
                                         static_cast<int16_t>(v[4]), static_cast<int16_t>(v[5]),
                                         static_cast<int16_t>(v[6]), static_cast<int>(v[7]), v[8] == 1});
  }
  if (!header) return fail(1, "empty");
  if (!knowledge) return fail(lineNumber, "no \"knowledge\" line");
  return places;
}

bool fileFingerprint(const std::string& path, uint64_t& fingerprint, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  uint64_t h = 14695981039346656037ull;
  char chunk[1 << 16];
  // Reading stops at end of file, which sets failbit but not badbit; gcount covers the last short
  // chunk.
  while (in) {
    in.read(chunk, sizeof chunk);
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      h ^= static_cast<unsigned char>(chunk[i]);
      h *= 1099511628211ull;
    }
  }
  // Only badbit counts as a read error here.
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  fingerprint = h;
  return true;
}

}  // namespace roadmind
