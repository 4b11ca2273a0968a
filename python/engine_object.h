// The engine behind an oculon.Engine: the process engine, or one of its
// own of 1 to 31 chips that the object creates and destroys.  Each has its
// own lock, so calls on two engines never wait for each other.
#pragma once

#include <cstdint>
#include <mutex>

#include "oculon.h"

namespace oculon::python {

// The grid of an engine's last region scan, for the sizes of its maps.
struct ScanGrid {
  uint16_t columns = 0, rows = 0;
};

inline constexpr int kMostChips = OCULON_MAX_CHIPS;

class Engine {
 public:
  // The process engine, one chip (what NX_SelectEngine(NULL) selects).
  static Engine& process();

  // A new engine of `chips` chips, initialised.  Raises ValueError for a
  // chip count outside 1 to 31, MemoryError when it cannot be had.
  explicit Engine(int chips);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  OculonEngine* handle() const { return handle_; }
  int chips() const { return chips_; }
  int capacity() const { return chips_ * OCULON_NEURONS; }
  bool isProcessEngine() const { return handle_ == nullptr; }
  std::mutex& mutex() { return mutex_; }

  ScanGrid lastGrid;  // guarded by the engine's lock

 private:
  Engine() = default;  // the process engine

  OculonEngine* handle_ = nullptr;
  int chips_ = 1;
  std::mutex mutex_;
};

}  // namespace oculon::python
