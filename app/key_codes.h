// The key codes the window hands the trainer, one name each.
#pragma once

#include <cstdint>

namespace roadmind::keys {

inline constexpr int16_t kBackspace = 8;
inline constexpr int16_t kTab = 9;
inline constexpr int16_t kEnter = 13;
inline constexpr int16_t kShift = 16;
inline constexpr int16_t kControl = 17;
inline constexpr int16_t kAlt = 18;
inline constexpr int16_t kEscape = 27;
inline constexpr int16_t kSpace = 32;
inline constexpr int16_t kLeft = 37;
inline constexpr int16_t kUp = 38;
inline constexpr int16_t kRight = 39;
inline constexpr int16_t kDown = 40;
inline constexpr int16_t kZero = 48;  // then 1 to 9
inline constexpr int16_t kA = 65;     // then B to Z
inline constexpr int16_t kF1 = 112;   // then F2 to F12
inline constexpr int16_t kSlash = 191;

}  // namespace roadmind::keys
