// Lower bounds in plain C++, for any processor.
#include "engine/kernels/bounds_portable.h"
#include "engine/kernels/kernel_set.h"

namespace oculon::engine::kernels {

const BoundKernels kBoundsGeneric{&portableGroupBounds, &portableRaiseAndKeep};

}  // namespace oculon::engine::kernels
