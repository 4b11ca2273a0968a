#include "tools/oculon/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace oculon::cli {

namespace {

ProgressMode mode = ProgressMode::Auto;
// "About a second" counts from the start of the command, not of each bar.
const auto start = std::chrono::steady_clock::now();

constexpr auto kDelay = std::chrono::seconds(1);
constexpr auto kTick = std::chrono::milliseconds(100);
constexpr int kWidth = 30;

}  // namespace

void Progress::setMode(ProgressMode m) { mode = m; }

Progress::Progress(std::string label, uint64_t total) : label_(std::move(label)), total_(total) {
  if (mode == ProgressMode::Never || (mode == ProgressMode::Auto && isatty(STDERR_FILENO) == 0)) return;
  // The bar is drawn from a thread of its own, so that work inside one long
  // library call shows too; the library itself is only ever called from
  // the command's thread.
  ticker_ = std::thread([this] { run(); });
}

Progress::~Progress() {
  if (!ticker_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  wake_.notify_one();
  ticker_.join();
  if (drawn_) {
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(label_.size()) + kWidth + 24, "");
    std::fflush(stderr);
  }
}

void Progress::run() {
  const auto delay = mode == ProgressMode::Always ? std::chrono::steady_clock::duration::zero()
                                                  : std::chrono::steady_clock::duration(kDelay);
  std::unique_lock<std::mutex> lock(mutex_);
  // Drawn at least once when asked for always, however short the work.
  do {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed >= delay) draw(elapsed);
  } while (!wake_.wait_for(lock, kTick, [this] { return finished_; }));
}

void Progress::draw(std::chrono::steady_clock::duration elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  char bar[kWidth + 1];
  std::string share;
  if (total_ > 0) {
    const uint64_t done = std::min(done_.load(std::memory_order_relaxed), total_);
    const int filled = static_cast<int>(done * kWidth / total_);
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '-';
    share = std::to_string(done * 100 / total_) + "%";
  } else {
    // Work of unknown length: a block that sweeps back and forth.
    const int step = static_cast<int>(seconds * 10) % (2 * (kWidth - 3));
    const int at = step < kWidth - 3 ? step : 2 * (kWidth - 3) - step;
    for (int i = 0; i < kWidth; ++i) bar[i] = i >= at && i < at + 3 ? '#' : '-';
  }
  bar[kWidth] = '\0';
  std::fprintf(stderr, "\r%s [%s] %4s %5.1f s", label_.c_str(), bar, share.c_str(), seconds);
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace oculon::cli
