// The prototypes and query every recognition benchmark uses, so that
// Oculon and its peers search the same data.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace oculon::bench {

// n prototypes of 256 components, 0 to 255, one after another.
inline std::vector<uint16_t> prototypes(int n) {
  std::mt19937 rng(42);
  std::vector<uint16_t> v(static_cast<size_t>(n) * 256);
  for (auto& c : v) c = static_cast<uint16_t>(rng() & 0xFF);
  return v;
}

// `count` vectors of 256 components, 0 to 255, one after another: the
// queries of the batch benchmarks.
inline std::vector<uint16_t> queries(int count) {
  std::mt19937 rng(5);
  std::vector<uint16_t> v(static_cast<size_t>(count) * 256);
  for (auto& c : v) c = static_cast<uint16_t>(rng() & 0xFF);
  return v;
}

// The thread limit of the library's calls (OCULON_THREADS) for one
// benchmark.
struct ThreadLimit {
  explicit ThreadLimit(long threads) { setenv("OCULON_THREADS", std::to_string(threads).c_str(), 1); }
  ~ThreadLimit() { unsetenv("OCULON_THREADS"); }
};

inline std::vector<uint16_t> query() {
  std::mt19937 rng(7);
  std::vector<uint16_t> v(256);
  for (auto& c : v) c = static_cast<uint16_t>(rng() & 0xFF);
  return v;
}

}  // namespace oculon::bench
