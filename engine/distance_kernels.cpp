/*
 * Builds, once per process, the list of kernel variants this build holds that the processor can
 * run, widest first and generic always last. It keeps the variant in use in one shared pointer:
 * chooseKernels installs the widest, useKernels installs any given one, and runnableKernels
 * exposes the whole list.
 */
#include "engine/distance_kernels.h"

#include <array>

namespace oculon::engine {
namespace generic {
extern const DistanceKernels kKernels;
}
#if defined(OCULON_X86_KERNELS)
namespace avx2 {
extern const DistanceKernels kKernels;
}
namespace avx512 {
extern const DistanceKernels kKernels;
}
namespace avx512vbmi2 {
extern const DistanceKernels kKernels;
}
#endif

namespace {

struct Runnable {
  std::array<const DistanceKernels*, 4> list{};
  int count = 0;
  Runnable() {
#if defined(OCULON_X86_KERNELS)
    __builtin_cpu_init();
    const bool avx512 = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    // Order matters because chooseKernels takes list[0]: VBMI2 goes before plain AVX-512, which
    // goes before AVX2.
    if (avx512 && __builtin_cpu_supports("avx512vbmi2")) list[count++] = &avx512vbmi2::kKernels;
    if (avx512) list[count++] = &avx512::kKernels;
    if (__builtin_cpu_supports("avx2")) list[count++] = &avx2::kKernels;
#endif
    list[count++] = &generic::kKernels;
  }
};

const Runnable& runnable() {
  // The processor is probed once, on first use, with no dependence on static initialisation order.
  static const Runnable r;
  return r;
}

}  // namespace

std::atomic<const DistanceKernels*> chosenKernels{nullptr};

const DistanceKernels& chooseKernels() {
  const DistanceKernels* widest = runnable().list[0];
  chosenKernels.store(widest, std::memory_order_relaxed);
  return *widest;
}

std::span<const DistanceKernels* const> runnableKernels() {
  const Runnable& r = runnable();
  return {r.list.data(), static_cast<size_t>(r.count)};
}

void useKernels(const DistanceKernels& kernels) { chosenKernels.store(&kernels, std::memory_order_relaxed); }

}  // namespace oculon::engine
