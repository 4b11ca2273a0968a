/*
 * Converts record text to UTF-8 by reading bytes above 127 as Latin-1, optionally escaping control
 * bytes. It also formats shares as percentages.
 */
#include "tools/oculon/text_output.h"

#include <cstdio>

namespace oculon::cli {

std::string displayText(const std::string& bytes, bool showControls) {
  std::string out;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (showControls && (byte < 0x20 || byte == 0x7F)) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else if (byte < 0x80) {
      out += ch;
    } else {
      // For example, Latin-1 0xE9 becomes the UTF-8 bytes C3 A9.
      out += static_cast<char>(0xC0 | byte >> 6);
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

std::string percent(size_t part, size_t whole) {
  char text[32];
  // A whole of 0 gives "0.0%" instead of dividing by zero.
  std::snprintf(text, sizeof text, "%.1f%%", whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / whole);
  return text;
}

}  // namespace oculon::cli
