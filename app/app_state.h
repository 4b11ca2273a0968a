// The application's shared state: what every procedure and handler of the
// trainer reads and changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "oculon.h"

namespace roadmind {

struct HistoryEntry {
  int16_t heading = 0;
  int16_t speed = 0;
  // The move was held inside the picture: running it backwards would not
  // bring the car back, so the place it started from is kept.
  bool held = false;
  int16_t fromX = 0, fromY = 0;
};

inline constexpr int kHistorySlots = 200;

struct AppState {
  VXImage roadImage{};   // the library's copy of the road picture
  VXRegion roiRegion{};  // the square ahead of the car, 48 x 48 in 3 x 3 blocks
  int16_t carX = 0, carY = 0;
  int16_t roiX = 0, roiY = 0;  // the look-ahead point
  int16_t heading = 0;         // degrees, 0 up, clockwise, 0..359
  int16_t correction = 0;      // what the next lesson teaches
  int16_t speed = 1;           // a move covers 5 x speed pixels
  bool carPlaced = true;
  int16_t committedCount = 0;
  std::array<uint16_t, 256> featureVector{};
  std::array<HistoryEntry, kHistorySlots> history{};
  int16_t historyTop = 0;
  std::string templateFolder;
  int16_t lastKey = 0;
};

}  // namespace roadmind
