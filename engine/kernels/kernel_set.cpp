/*
 * Builds, once, the list of kernel sets this processor can run: the AVX-512 sets first, then AVX2,
 * and always the generic set last. Each set bundles distance, selection, bound and listing kernels
 * under a name. runnableKernelSets returns a view into a function-local static, so the pointers
 * stay valid for the rest of the program.
 */
#include "engine/kernels/kernel_set.h"

#include <array>

namespace oculon::engine {

namespace {

KernelSet compose(const char* name, const DistanceKernels& d, const SelectionKernels& s, const BoundKernels& b,
                  const ListingKernels& l) {
  KernelSet set{d, s, b, l, name};
  return set;
}

// Four slots fit the most sets that can be added. The list points into sets, so a Runnable must
// not be copied or moved once it is built.
struct Runnable {
  std::array<KernelSet, 4> sets;
  std::array<const KernelSet*, 4> list{};
  int count = 0;
  Runnable() {
    auto add = [&](const KernelSet& set) {
      sets[count] = set;
      list[count] = &sets[count];
      ++count;
    };
#if defined(OCULON_X86_KERNELS)
    using namespace kernels;
    // Readies the processor data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    const bool avx512 = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    // Only listing neurons gains from VBMI2's compress of 16-bit words.
    if (avx512 && __builtin_cpu_supports("avx512vbmi2"))
      add(compose("avx512vbmi2", kDistancesAvx512, kSelectionAvx512, kBoundsAvx512, kListingAvx512Vbmi2));
    // A processor with VBMI2 gets both AVX-512 sets, the VBMI2 one first.
    if (avx512) add(compose("avx512", kDistancesAvx512, kSelectionAvx512, kBoundsAvx512, kListingAvx512));
    // AVX2 has no compress instruction: its lists are the plain loop's.
    if (__builtin_cpu_supports("avx2"))
      add(compose("avx2", kDistancesAvx2, kSelectionAvx2, kBoundsAvx2, kListingGeneric));
#endif
    add(compose("generic", kernels::kDistancesGeneric, kernels::kSelectionGeneric, kernels::kBoundsGeneric,
                kernels::kListingGeneric));
  }
};

}  // namespace

std::span<const KernelSet* const> runnableKernelSets() {
  // Built on first call only, and the language makes that initialization happen once even across
  // threads.
  static const Runnable r;
  return {r.list.data(), static_cast<size_t>(r.count)};
}

}  // namespace oculon::engine
