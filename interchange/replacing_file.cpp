/*
 * Writes a file under a temporary name beside the target and renames it over the target only once
 * it is complete, so a failed write leaves the target as it was. ReplacingFile makes the temporary
 * with mkstemp, gives it the target's mode (or the mode a plain creation would get) and holds a
 * stdio stream to it; commit flushes, syncs, closes and renames, while a destructor still holding
 * the stream closes and unlinks the temporary. The C functions wrap it on the heap, and both
 * commit and abandon delete it, so the pointer is dead after either.
 */
#include "interchange/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

struct oculon_replacing_file {
  explicit oculon_replacing_file(const char* target) : file(target) {}
  oculon::interchange::ReplacingFile file;
};

namespace oculon::interchange {

ReplacingFile::ReplacingFile(const char* target) : target_(target) {
  temporary_ = target_ + ".XXXXXX";
  const int fd = mkstemp(temporary_.data());
  if (fd < 0) return;
  // The new file gets the mode an existing target has, or the one a plain
  // creation would give.
  struct stat st;
  mode_t mode;
  if (stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so it is set to 0 and restored at once; a mask of
    // 022 gives mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // Without this the renamed file keeps the 0600 that mkstemp creates files with.
  fchmod(fd, mode);
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    close(fd);
    unlink(temporary_.c_str());
    errno = error;
  }
}

ReplacingFile::~ReplacingFile() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    unlink(temporary_.c_str());
  }
}

bool ReplacingFile::commit(const void* data, size_t size) {
  if (stream_ == nullptr) return false;
  if (size > 0 && std::fwrite(data, 1, size, stream_) != size) return false;
  return commit();
}

bool ReplacingFile::commit() {
  if (stream_ == nullptr) return false;
  // The data on the disk before the rename.
  if (std::fflush(stream_) != 0 || std::ferror(stream_) || fdatasync(fileno(stream_)) != 0) return false;
  FILE* stream = stream_;
  // Cleared before closing, so the destructor neither closes the stream again nor unlinks a file
  // that may already carry the target's name.
  stream_ = nullptr;
  if (std::fclose(stream) != 0 || rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    unlink(temporary_.c_str());
    errno = error;
    return false;
  }
  return true;
}

}  // namespace oculon::interchange

extern "C" {

oculon_replacing_file* oculon_replacing_file_open(const char* target) {
  auto* file = new oculon_replacing_file(target);
  if (file->file.isOpen()) return file;
  delete file;
  return nullptr;
}

FILE* oculon_replacing_file_stream(oculon_replacing_file* file) { return file->file.stream(); }

int oculon_replacing_file_commit(oculon_replacing_file* file) {
  const bool done = file->file.commit();
  // Kept across delete, so the caller's message gives the reason commit failed.
  const int error = errno;
  delete file;
  errno = error;
  return done ? 1 : 0;
}

void oculon_replacing_file_abandon(oculon_replacing_file* file) { delete file; }

}  // extern "C"
