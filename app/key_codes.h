// Key codes the trainer reacts to.
#pragma once

#include <cstdint>

namespace roadmind::keys {

inline constexpr int16_t kBackspace = 8;
inline constexpr int16_t kEnter = 13;
inline constexpr int16_t kShift = 16;
inline constexpr int16_t kEscape = 27;
inline constexpr int16_t kSpace = 32;
inline constexpr int16_t kLeft = 37;
inline constexpr int16_t kUp = 38;
inline constexpr int16_t kRight = 39;
inline constexpr int16_t kDown = 40;
inline constexpr int16_t kZero = 48;
inline constexpr int16_t kSlash = 191;

}  // namespace roadmind::keys
