// Lists of the neurons under a limit, in plain C++, for any processor.
#include <cstdint>

#include "engine/kernels/kernel_set.h"

namespace oculon::engine::kernels {
namespace {

// Lists, in order, the i < n where v[i] <= limit and (when `allowed` is
// not null) bit i of `allowed` is set; returns how many.  `out` has room for
// 16 entries past the last one listed.
int listAtMost(const uint16_t* v, int n, uint16_t limit, const uint64_t* allowed, uint16_t* out) {
  int count = 0;
  for (int i = 0; i < n; ++i)
    if (v[i] <= limit && (allowed == nullptr || (allowed[i / 64] >> (i % 64) & 1)))
      out[count++] = static_cast<uint16_t>(i);
  return count;
}

int listBelow(const uint16_t* a, const uint16_t* b, int n, const uint64_t* allowed, uint16_t* out) {
  int count = 0;
  for (int i = 0; i < n; ++i)
    if (a[i] < b[i] && (allowed == nullptr || (allowed[i / 64] >> (i % 64) & 1)))
      out[count++] = static_cast<uint16_t>(i);
  return count;
}

}  // namespace

const ListingKernels kListingGeneric{&listAtMost, &listBelow};

}  // namespace oculon::engine::kernels
