/*
 * Splits an index range into contiguous parts run in parallel, and joins them before returning.
 * The calling thread takes the first part and any part whose thread failed to start. threadLimit
 * picks the thread count from OCULON_THREADS or the processor count, at most 64.
 */
#include "library/worker_threads.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace oculon::library {

namespace {
constexpr int kMostThreads = 64;
}  // namespace

int threadLimit() {
  if (const char* text = std::getenv("OCULON_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // Text such as "3x", "0" or "-2" falls back to the processor count, and 100 becomes 64.
    if (end != text && *end == '\0' && n > 0) return static_cast<int>(std::min<long>(n, kMostThreads));
  }
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned{kMostThreads}));
}

void splitOverThreads(int count, int threads, const std::function<void(int, int)>& work) {
  // A count of 0 still makes one call, work(0, 0).
  threads = std::clamp(threads, 1, std::max(count, 1));
  std::vector<std::thread> helpers;
  try {
    helpers.reserve(static_cast<size_t>(threads - 1));
  } catch (const std::bad_alloc&) {
    threads = 1;
  }
  // 10 items over 3 threads split at 0, 3, 6 and 10.
  auto bounds = [&](int part) { return static_cast<int>(static_cast<long>(count) * part / threads); };
  // Parts whose thread cannot be started run here, after the first.
  int firstLeftOver = threads;
  for (int part = 1; part < threads; ++part) {
    try {
      helpers.emplace_back(work, bounds(part), bounds(part + 1));
    } catch (const std::system_error&) {
      // This part and every part after it run on the caller, after its own part.
      firstLeftOver = part;
      break;
    }
  }
  work(bounds(0), bounds(1));
  for (int part = firstLeftOver; part < threads; ++part) work(bounds(part), bounds(part + 1));
  for (std::thread& t : helpers) t.join();
}

}  // namespace oculon::library
