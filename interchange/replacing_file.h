// A file written beside its target under a temporary name and renamed over
// the target only once it is complete, so that a failed write never leaves
// a broken file or loses the one that was there.
#pragma once

#include <cstddef>
#include <string>

namespace oculon::library {

class ReplacingFile {
 public:
  explicit ReplacingFile(const char* target);
  ~ReplacingFile();  // removes the temporary file unless commit() succeeded
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // Writes all bytes, flushes them to the disk and renames the file over the
  // target.  False on any failure, which leaves the target as it was.
  bool commit(const void* data, size_t size);

 private:
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace oculon::library
