// The kernels that list neurons under a limit, each compiled variant against
// a plain loop: lengths around the 32-entry blocks, sparse and dense lists,
// with and without a set of allowed neurons, and nothing written past the
// room a list has.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/kernels/kernel_set.h"
#include "engine/pruning.h"

namespace oculon::engine::testing {
namespace {

constexpr uint16_t kUntouched = 0xBEEF;

struct Lists {
  std::vector<uint16_t> v, fields;
  std::vector<uint64_t> allowed;
};

Lists randomLists(int n, uint32_t seed, int spread) {
  std::mt19937 rng(seed);
  Lists l;
  for (int i = 0; i < n; ++i) {
    l.v.push_back(static_cast<uint16_t>(rng() % spread));
    l.fields.push_back(static_cast<uint16_t>(rng() % spread));
  }
  l.allowed.resize((n + 63) / 64);
  for (uint64_t& w : l.allowed) w = static_cast<uint64_t>(rng()) << 32 | rng();
  return l;
}

bool isAllowed(const uint64_t* allowed, int i) { return allowed == nullptr || (allowed[i / 64] >> (i % 64) & 1); }

// What the kernel listed, checked against the plain loop's list and for
// writes past its room.
void expectListed(const std::vector<uint16_t>& out, int count, const std::vector<uint16_t>& expected,
                  const std::string& what) {
  ASSERT_EQ(count, static_cast<int>(expected.size())) << what;
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin())) << what;
  for (size_t i = expected.size() + kListSlack; i < out.size(); ++i)
    ASSERT_EQ(out[i], kUntouched) << what << ": written at " << i;
}

TEST(ListingKernelsTest, EveryVariantListsWhatAPlainLoopLists) {
  struct Case {
    int n;
    int spread;  // values from 0 to spread - 1
    uint16_t limit;
  };
  const Case cases[] = {{1, 10, 5},      {31, 100, 3},       {32, 100, 50},        {33, 100, 99},    {64, 2, 0},
                        {100, 1000, 10}, {2047, 65535, 300}, {2048, 65535, 65535}, {6144, 4000, 100}};
  for (const KernelSet* k : runnableKernelSets()) {
    for (const Case& c : cases) {
      const Lists l = randomLists(c.n, static_cast<uint32_t>(c.n * 7 + c.limit), c.spread);
      for (const uint64_t* allowed : {static_cast<const uint64_t*>(nullptr), l.allowed.data()}) {
        const std::string what = std::string(k->name) + ", " + std::to_string(c.n) + " values, limit " +
                                 std::to_string(c.limit) + (allowed ? ", some allowed" : "");
        std::vector<uint16_t> atMost, below;
        for (int i = 0; i < c.n; ++i) {
          if (l.v[i] <= c.limit && isAllowed(allowed, i)) atMost.push_back(static_cast<uint16_t>(i));
          if (l.v[i] < l.fields[i] && isAllowed(allowed, i)) below.push_back(static_cast<uint16_t>(i));
        }
        std::vector<uint16_t> out(c.n + kListSlack + 64, kUntouched);
        expectListed(out, k->listAtMost(l.v.data(), c.n, c.limit, allowed, out.data()), atMost, what + ", at most");
        std::fill(out.begin(), out.end(), kUntouched);
        expectListed(out, k->listBelow(l.v.data(), l.fields.data(), c.n, allowed, out.data()), below, what + ", below");
      }
    }
  }
}

}  // namespace
}  // namespace oculon::engine::testing
