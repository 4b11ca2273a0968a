/* A file written beside its target under a temporary name and renamed over
 * the target only once it is complete, so that a failed write never leaves a
 * broken file or loses the one that was there.  Used by the knowledge save
 * and by the JPEG writer (which is C, hence the C face). */
#ifndef OCULON_INTERCHANGE_REPLACING_FILE_H
#define OCULON_INTERCHANGE_REPLACING_FILE_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct oculon_replacing_file oculon_replacing_file;

/* Failures leave errno as the failing call set it, for the caller's
 * failure text. */
/* NULL when no temporary file can be created beside the target. */
oculon_replacing_file *oculon_replacing_file_open(const char *target);
/* The temporary file's stream, to write the new content into. */
FILE *oculon_replacing_file_stream(oculon_replacing_file *file);
/* Flushes the content to the disk and renames it over the target; 1 when
 * that worked, 0 when the target was left as it was.  Releases `file`. */
int oculon_replacing_file_commit(oculon_replacing_file *file);
/* Removes the temporary file, leaving the target as it was; releases `file`. */
void oculon_replacing_file_abandon(oculon_replacing_file *file);

#ifdef __cplusplus
}

#include <string>

namespace oculon::interchange {

class ReplacingFile {
 public:
  explicit ReplacingFile(const char *target);
  ~ReplacingFile();  // removes the temporary file unless commit() succeeded
  ReplacingFile(const ReplacingFile &) = delete;
  ReplacingFile &operator=(const ReplacingFile &) = delete;

  bool isOpen() const { return stream_ != nullptr; }
  FILE *stream() const { return stream_; }
  // Writes all bytes, then commits.
  bool commit(const void *data, size_t size);
  // Flushes what was written to the stream to the disk and renames the file
  // over the target.  False on any failure, which leaves the target as it
  // was, and errno as the failing call set it.
  bool commit();

 private:
  std::string target_;
  std::string temporary_;
  FILE *stream_ = nullptr;
};

}  // namespace oculon::interchange
#endif

#endif
