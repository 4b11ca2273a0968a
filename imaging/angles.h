// Angles are whole degrees, 0 pointing up the picture, growing clockwise.
#pragma once

namespace oculon::imaging {

// Degrees to radians the way the whole system turns them: 3.14 / 180, not
// the exact value of pi.
inline constexpr double kRadiansPerDegree = 3.14 / 180;
static_assert(kRadiansPerDegree == 0.017444444444444446);

}  // namespace oculon::imaging
