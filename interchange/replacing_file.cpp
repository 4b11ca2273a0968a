#include "library/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace oculon::library {

ReplacingFile::ReplacingFile(const char* target) : target_(target) {
  temporary_ = target_ + ".XXXXXX";
  fd_ = mkstemp(temporary_.data());
  if (fd_ < 0) return;
  // The new file gets the mode an existing target has, or the one a plain
  // creation would give.
  struct stat st;
  mode_t mode;
  if (stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd_, mode);
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(temporary_.c_str());
  }
}

bool ReplacingFile::commit(const void* data, size_t size) {
  if (fd_ < 0) return false;
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  if (fdatasync(fd_) != 0) return false;  // the data on the disk before the rename
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 || rename(temporary_.c_str(), target_.c_str()) != 0) {
    unlink(temporary_.c_str());
    return false;
  }
  return true;
}

}  // namespace oculon::library
