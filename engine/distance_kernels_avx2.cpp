// Built with -mavx2; only called on processors that report AVX2.
#define KERNEL_NS avx2
#define KERNEL_NAME "avx2"
#include "engine/distance_kernels.inc"
