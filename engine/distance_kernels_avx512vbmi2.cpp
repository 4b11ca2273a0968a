// Built with -mavx512f -mavx512bw -mavx512vl -mavx512vbmi2; only called on
// processors that report AVX-512BW and AVX-512 VBMI2, whose compress of
// 16-bit words lists neurons 32 at a time.
#define KERNEL_NS avx512vbmi2
#define KERNEL_NAME "avx512vbmi2"
#include "engine/distance_kernels.inc"
