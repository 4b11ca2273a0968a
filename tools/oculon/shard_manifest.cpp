/*
 * Reads and writes a sharded store's manifest text. readManifest walks the text with nextLine and
 * skips blank and '#' lines. It splits every other line at its first space into a neuron count and
 * a file name, and refuses a bad one with BadInput giving the line and column. shown and
 * quotedThen build the quoted excerpts in those messages. manifestText writes text that
 * readManifest reads back.
 */
#include "tools/oculon/shard_manifest.h"

#include <algorithm>
#include <charconv>

namespace oculon::cli {

namespace {

// The line without its end (and a carriage return before it).
std::string_view nextLine(std::string_view text, size_t& at) {
  // When the text has no further '\n', end is the text's size and at becomes size + 1, which stops
  // the loop in readManifest. For "a\nb", the calls return "a" (at 2), then "b" (at 4).
  const size_t end = std::min(text.find('\n', at), text.size());
  std::string_view line = text.substr(at, end - at);
  at = end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Shows at most 40 bytes, with control bytes as \xNN in upper-case hex and "..." after longer
// text. For example, a tab shows as "\x09".
std::string shown(std::string_view text) {
  std::string out;
  for (unsigned char c : text.substr(0, 40)) {
    if (c < 0x20 || c == 0x7F) {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      out += "\\x";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return text.size() > 40 ? out + "..." : out;
}

// "TEXT" then `why`, built by appending (GCC 12 warns, wrongly, of
// overlapping copies in a literal + string + literal).
std::string quotedThen(std::string_view text, std::string_view why) {
  std::string out(1, '"');
  out.append(shown(text)).append(1, '"').append(why);
  return out;
}

// Why `file` cannot name a shard beside the manifest; empty when it can.
std::string unusableName(std::string_view file) {
  if (file.empty()) return "no file name after the neuron count";
  if (file == "." || file == "..") return quotedThen(file, " names a folder, not a knowledge file");
  for (unsigned char c : file) {
    if (c == '/') return quotedThen(file, " has a folder part; shards lie beside the manifest");
    if (c < 0x20 || c == 0x7F) return quotedThen(file, " holds a control character");
  }
  return "";
}

}  // namespace

bool looksLikeManifest(std::string_view start) {
  return start.substr(0, kManifestSignature.size()) == kManifestSignature;
}

std::vector<ShardEntry> readManifest(std::string_view text, const std::string& name) {
  // number is the line just read, counting from 1. The first line is 1, and it is increased before
  // each later line.
  size_t at = 0, number = 1;
  const std::string_view first = nextLine(text, at);
  if (first != kManifestSignature)
    throw BadInput::at(name, 1, 1,
                       "not a sharded store's manifest: the first line is " +
                           quotedThen(first, ", not \"" + std::string(kManifestSignature) + "\""));
  std::vector<ShardEntry> shards;
  // The test is <= rather than < so that a last line without a '\n' is still read. A trailing '\n'
  // yields one more empty line, which is skipped.
  while (at <= text.size()) {
    ++number;
    const std::string_view line = nextLine(text, at);
    if (line.empty() || line.front() == '#') continue;
    const size_t space = line.find(' ');
    const std::string_view count = line.substr(0, space);
    uint32_t neurons = 0;
    // from_chars refuses a sign or leading space and values beyond uint32_t. The end check refuses
    // trailing text such as "12a". count is empty when the line starts with a space.
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), neurons);
    if (count.empty() || error != std::errc() || end != count.data() + count.size() || neurons > kMostShardNeurons)
      throw BadInput::at(name, number, 1,
                         quotedThen(count, " is not a neuron count from 0 to " + std::to_string(kMostShardNeurons) +
                                               " (a shard is at most one engine)"));
    const std::string_view file = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (const std::string why = unusableName(file); !why.empty())
      throw BadInput::at(name, number, count.size() + 2, why);
    // Keeps the manifest line so later errors about this shard can point at it.
    shards.push_back({neurons, std::string(file), number});
  }
  if (shards.empty()) throw BadInput::in(name, "the manifest lists no shard");
  return shards;
}

// Writes the signature, one comment line and a line per shard. The names are not checked here.
std::string manifestText(const std::vector<ShardEntry>& shards) {
  std::string text = std::string(kManifestSignature) +
                     "\n# The shards of one store, in order: neurons, then the knowledge file beside this one.\n";
  for (const ShardEntry& s : shards) text += std::to_string(s.neurons) + " " + s.file + "\n";
  return text;
}

}  // namespace oculon::cli
