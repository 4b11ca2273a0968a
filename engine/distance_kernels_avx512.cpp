// Built with -mavx512f -mavx512bw -mavx512vl; only called on processors
// that report AVX-512BW.
#define KERNEL_NS avx512
#define KERNEL_NAME "avx512"
#include "engine/distance_kernels.inc"
