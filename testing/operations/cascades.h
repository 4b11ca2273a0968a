// Whether the library under test is expected to have cascades: engines of
// two chips and more, and knowledge files longer than an engine takes
// refused.
#pragma once

namespace oculon::differential {

// Set once the library has them: from then on an engine that cannot be made
// is a failure, no longer a run left out, and the generated knowledge files
// include files longer than the engine takes (while the library loads the
// front of such a file, they are cut to the longest it takes).
inline constexpr bool kCascadesExpected = false;

}  // namespace oculon::differential
