// Fuzz inputs reach the readers through a file of their own: a file in
// memory, named through /proc, rewritten for every input.  A file on disk
// rewritten in place costs a flush to the disk at every close (the file
// system protects files replaced by truncation that way), which made the
// disk, not the reader, set the pace.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace oculon::fuzzing {

inline const char* writeInput(const uint8_t* data, size_t size, const char* suffix) {
  static const int fd = memfd_create(suffix, 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ftruncate(fd, 0) != 0) return nullptr;
  size_t written = 0;
  while (written < size) {
    const ssize_t n = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
    if (n <= 0) return nullptr;
    written += static_cast<size_t>(n);
  }
  return path.c_str();
}

// A named file for targets whose operations save files too (a save writes a
// temporary file beside its target and renames it): in /dev/shm where the
// system has it, so that the flush of every save costs no disk write.
inline const std::string& savingScratchPath(const char* suffix) {
  static const std::string path = [&] {
    const char* folder = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string p = std::string(folder) + "/oculon-fuzz-" + std::to_string(getpid()) + suffix;
    static std::string* forRemoval = new std::string(p);
    std::atexit([] { std::remove(forRemoval->c_str()); });
    return p;
  }();
  return path;
}

}  // namespace oculon::fuzzing
