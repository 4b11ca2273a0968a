// Work that a call splits over the processor's cores.  The calling thread
// takes one part and the call returns only when every part is done, so
// callers still see one thread.
#pragma once

#include <functional>

namespace oculon::library {

// The threads a call may use: OCULON_THREADS when it holds a positive
// number, else the processor count.
int threadLimit();

// Runs work(begin, end) over [0, count) in at most `threads` contiguous
// parts of about equal size, in parallel.  A part whose thread cannot be
// started runs on the calling thread.
void splitOverThreads(int count, int threads, const std::function<void(int, int)>& work);

}  // namespace oculon::library
