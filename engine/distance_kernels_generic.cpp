// Compiles the shared kernel source as generic, the variant every processor runs.
#define KERNEL_NS generic
#define KERNEL_NAME "generic"
#include "engine/distance_kernels.inc"
