#include "interchange/file_failure.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "oculon.h"

namespace {

// Each thread's own, as its calls are.  A fixed block, so that a failure
// for want of memory can still be told; room for the longest path and the
// words around it, cut beyond.
thread_local char failure[4096 + 512];

}  // namespace

extern "C" {

void oculon_file_failure_clear(void) { failure[0] = '\0'; }

void oculon_file_failure_set(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(failure, sizeof failure, format, args);
  va_end(args);
}

void oculon_file_failure_errno(const char* what, const char* path, int error) {
  oculon_file_failure_set("%s %s: %s", what, path, std::strerror(error));
}

const char* NX_LastFileError(void) { return failure; }

}  // extern "C"
