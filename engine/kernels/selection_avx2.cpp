// Firing and best-match selection with AVX2: the plain loops, vectorised by the
// compiler.  Built with -mavx2; only called on processors that report AVX2.
#include "engine/kernels/kernel_set.h"
#include "engine/kernels/selection_portable.h"

namespace oculon::engine::kernels {

const SelectionKernels kSelectionAvx2{&bestKey,           &portableFindKey,     &allSame,
                                      &portableBelowMask, &portableNonZeroMask, &minimum,
                                      &portableFire,      &portableBestKeyOf,   &portableFindKeyOf};

}  // namespace oculon::engine::kernels
