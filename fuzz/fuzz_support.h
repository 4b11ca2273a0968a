// Fuzz inputs reach the readers through a file of their own.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace oculon::fuzzing {

inline const std::string& scratchPath(const char* suffix) {
  static const std::string path = [&] {
    std::string p = "/tmp/oculon-fuzz-" + std::to_string(getpid()) + suffix;
    static std::string* forRemoval = new std::string(p);
    std::atexit([] { std::remove(forRemoval->c_str()); });
    return p;
  }();
  return path;
}

inline const char* writeInput(const uint8_t* data, size_t size, const char* suffix) {
  const std::string& path = scratchPath(suffix);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return nullptr;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path.c_str();
}

}  // namespace oculon::fuzzing
