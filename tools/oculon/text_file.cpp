/*
 * Reads a whole file into a string, turning a folder, a failed open and a failed read into
 * BadInput messages that name the path.
 */
#include "tools/oculon/text_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/oculon/cli_errors.h"

namespace oculon::cli {

std::string readTextFile(const std::string& path) {
  struct stat info;
  // Checked first so that a folder gets a plain "it is a folder" message.
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    throw BadInput("cannot read " + path + ": it is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BadInput("cannot open " + path + ": " + std::strerror(errno));
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // The stream reports some read errors by throwing, whatever its mask.
    throw BadInput("cannot read " + path + ": " + std::strerror(errno));
  }
  // Reaching the end sets only eof and fail; bad() marks a read that failed partway.
  if (in.bad()) throw BadInput("cannot read " + path + ": " + std::strerror(errno));
  return text;
}

}  // namespace oculon::cli
