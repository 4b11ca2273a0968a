// NX_Version: the version this library was built as, from the header it was
// built with.
#include "oculon.h"

extern "C" int32_t NX_Version(void) { return OCULON_VERSION; }
