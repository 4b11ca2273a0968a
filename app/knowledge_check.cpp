/*
 * Checks a knowledge file's bytes against the layout the library writes before the application
 * loads it. knowledgeFileProblem reads at most one byte more than a full file, reports unreadable
 * paths and files that are too long, and passes the rest to knowledgeLayoutProblem. That function
 * checks the length, then walks the records: committed neurons numbered in order, one free record
 * ending them, and only zero bytes after it.
 */
#include "app/knowledge_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace roadmind {

namespace {

constexpr size_t kProjectBytes = 5160;
constexpr size_t kHeaderBytes = 14;
constexpr size_t kRecordBytes = 520;
// The identifier and the category are 16-bit words at bytes 516 and 518 of each 520-byte record.
constexpr size_t kIdentifierAt = 2 * 258;
constexpr size_t kCategoryAt = 2 * 259;

// Little-endian: the bytes 0x05 then 0x01 read as 0x0105, which is 261.
uint16_t word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

std::string notKnowledge(const std::string& why) { return "is not a knowledge file: " + why; }

}  // namespace

std::optional<std::string> knowledgeLayoutProblem(std::span<const uint8_t> bytes, int capacity) {
  const size_t expected = kProjectBytes + kHeaderBytes + static_cast<size_t>(capacity) * kRecordBytes;
  // Emptiness is tested before the length, so an empty file gets its own reason.
  if (bytes.empty()) return notKnowledge("it is empty");
  if (bytes.size() != expected)
    return notKnowledge("it is " + std::to_string(bytes.size()) + " bytes long, a knowledge file " +
                        std::to_string(expected));
  const uint8_t* records = bytes.data() + kProjectBytes + kHeaderBytes;
  int n = 0;  // the committed neurons come first
  // The walk stops at the first record of category 0; each record before it must carry identifier
  // n + 1, so index 2 must read 3.
  for (; n < capacity; ++n) {
    const uint8_t* r = records + n * kRecordBytes;
    if (word(r + kCategoryAt) == 0) break;
    if (word(r + kIdentifierAt) != n + 1)
      return notKnowledge("record " + std::to_string(n) + " does not read as a neuron (its number is " +
                          std::to_string(word(r + kIdentifierAt)) + ", not " + std::to_string(n + 1) + ")");
  }
  // With every record committed there is no free record and nothing after one, so the file is
  // taken.
  if (n == capacity) return std::nullopt;  // a full store
  const uint16_t freeNumber = word(records + n * kRecordBytes + kIdentifierAt);
  // The free record may carry 0 or the number it would get, n + 1; its other bytes are not
  // checked.
  if (freeNumber != 0 && freeNumber != n + 1)
    return notKnowledge("record " + std::to_string(n) + ", which ends the network, does not read as a neuron");
  const uint8_t* rest = records + (n + 1) * kRecordBytes;
  const uint8_t* end = bytes.data() + bytes.size();
  // Any nonzero byte after the free record is reported by its record's index: a byte 700 * 520 +
  // 33 past the start of the records gives 700.
  const uint8_t* stray = std::find_if(rest, end, [](uint8_t b) { return b != 0; });
  if (stray != end)
    return notKnowledge("record " + std::to_string((stray - records) / kRecordBytes) +
                        " lies after the end of the network but is not empty");
  return std::nullopt;
}

std::optional<std::string> knowledgeFileProblem(const std::string& path) {
  std::error_code error;
  // The error_code form does not throw; a path that cannot be examined is left to the open below.
  if (std::filesystem::is_directory(path, error)) return "cannot be read: it is a folder";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot be read: " + std::string(std::strerror(errno));
  // A knowledge file is about a megabyte; read a little more to tell a
  // longer file from one of the right length.
  const size_t limit = kProjectBytes + kHeaderBytes + OCULON_NEURONS * kRecordBytes + 1;
  // Reading one byte past a full file's length is enough to tell a longer file apart without
  // reading all of it.
  std::vector<uint8_t> bytes(limit);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
  // Only bad() means a read error here: a short file sets eof and fail, and gcount then gives its
  // length.
  if (in.bad()) return "cannot be read: " + std::string(std::strerror(errno));
  bytes.resize(static_cast<size_t>(in.gcount()));
  // A full read means the file is longer than a knowledge file; its real length is taken from the
  // end position.
  if (bytes.size() == limit) {
    in.seekg(0, std::ios::end);
    const auto size = static_cast<long long>(in.tellg());
    return notKnowledge("it is " + std::to_string(size) + " bytes long, a knowledge file " +
                        std::to_string(limit - 1));
  }
  // Any length up to a full file's goes to the layout check with the default capacity.
  return knowledgeLayoutProblem(bytes);
}

}  // namespace roadmind
