// Distances in plain C++, for any processor.
#include "engine/kernels/distances_portable.h"
#include "engine/kernels/kernel_set.h"

namespace oculon::engine::kernels {

const DistanceKernels kDistancesGeneric{&rowDistances, &portablePackedDistances, &blockDistancesWith<PortableBlock>,
                                        &packedDistancesOfRows<portablePackedDistances>};

}  // namespace oculon::engine::kernels
