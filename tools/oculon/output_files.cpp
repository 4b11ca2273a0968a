#include "tools/oculon/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "tools/oculon/cli_errors.h"

namespace oculon::cli {

namespace {

std::string reason() { return std::strerror(errno); }

// Runs `write` on a new temporary file beside `path` and renames it over
// `path` once `write` succeeded; removes it otherwise.
void replaceWith(const std::string& path, const std::function<bool(const std::string&, int)>& write) {
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) throw CannotWrite("cannot write " + path + ": " + reason());
  // The mode a plain creation would give, not mkstemp's private one.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  if (!write(temporary, fd)) {
    const std::string why = reason();
    unlink(temporary.c_str());
    throw CannotWrite("cannot write " + path + (why.empty() ? "" : ": " + why));
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string why = reason();
    unlink(temporary.c_str());
    throw CannotWrite("cannot write " + path + ": " + why);
  }
}

}  // namespace

void refuseFolder(const std::string& path) {
  if (path == "-") return;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    throw BadInput(path + " is a folder; -o names the file to write");
  // A path into a folder that is not there is a bad path like any other,
  // not a failure to write.
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return;
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    throw BadInput(path + ": the folder " + folder + " does not exist; -o names a file in an existing folder");
}

void writeText(const std::string& path, const std::string& text) {
  if (path == "-") {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
      throw CannotWrite("cannot write to standard output: " + reason());
    return;
  }
  replaceWith(path, [&](const std::string&, int fd) {
    FILE* f = fdopen(fd, "wb");
    if (f == nullptr) {
      close(fd);
      return false;
    }
    const bool written =
        std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    return std::fclose(f) == 0 && written;
  });
}

void writeBmp(const std::string& path, const VXImage& image) {
  replaceWith(path, [&](const std::string& temporary, int fd) {
    close(fd);
    errno = 0;
    return VXToBMPFile(&image, temporary.c_str()) == 0;
  });
}

}  // namespace oculon::cli
