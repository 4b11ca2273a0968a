// Firing and best-match selection in plain C++, for any processor.
#include "engine/kernels/kernel_set.h"
#include "engine/kernels/selection_portable.h"

namespace oculon::engine::kernels {

const SelectionKernels kSelectionGeneric{&bestKey,           &portableFindKey,     &allSame,
                                         &portableBelowMask, &portableNonZeroMask, &minimum,
                                         &portableFire,      &portableBestKeyOf,   &portableFindKeyOf};

}  // namespace oculon::engine::kernels
