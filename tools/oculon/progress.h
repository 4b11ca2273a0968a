// A progress bar on standard error for work that lasts: it appears once the
// work has run for about a second, and only when standard error is a
// terminal, unless the user asks for it always or never.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace oculon::cli {

enum class ProgressMode { Auto, Always, Never };

class Progress {
 public:
  static void setMode(ProgressMode mode);

  // `total` units of work; 0 when the amount is unknown (the bar then only
  // shows that something is going on, and for how long).
  Progress(std::string label, uint64_t total);
  ~Progress();  // erases the bar
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Units done so far; cheap enough for every row.
  void set(uint64_t done) { done_.store(done, std::memory_order_relaxed); }

 private:
  void run();
  void draw(std::chrono::steady_clock::duration elapsed);

  std::string label_;
  uint64_t total_;
  std::atomic<uint64_t> done_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool finished_ = false;  // under mutex_
  bool drawn_ = false;
  std::thread ticker_;
};

}  // namespace oculon::cli
