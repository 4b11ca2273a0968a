// A trainer view without a window: pictures in memory, shown values kept
// for inspection.  Serves tests, benchmarks and the build-time tools.
#pragma once

#include <cstdint>
#include <vector>

#include "app/trainer_view.h"

namespace roadmind {

class HeadlessView : public TrainerView {
 public:
  // A road picture of the given size filled with one colour.
  HeadlessView(int width = 800, int height = 600, uint8_t red = 0, uint8_t green = 255, uint8_t blue = 0)
      : road_(static_cast<size_t>(width) * height * 4), region_(48 * 48 * 4) {
    for (size_t i = 0; i < road_.size(); i += 4) {
      road_[i] = blue;
      road_[i + 1] = green;
      road_[i + 2] = red;
      road_[i + 3] = 0xFF;
    }
    roadSurface_ = VXSurface{road_.data(), width, height, width * 4, VX_SURFACE_BGRX32};
    regionSurface_ = VXSurface{region_.data(), 48, 48, 48 * 4, VX_SURFACE_BGRX32};
  }

  // The road picture's pixel (x, y) as blue, green, red, unused.
  uint8_t* roadPixel(int x, int y) { return road_.data() + (static_cast<size_t>(y) * roadSurface_.width + x) * 4; }
  const uint8_t* regionPixel(int x, int y) const { return region_.data() + (y * 48 + x) * 4; }

  int roadWidth() const override { return roadSurface_.width; }
  int roadHeight() const override { return roadSurface_.height; }
  VXSurface* roadSurface() override { return &roadSurface_; }
  VXSurface* regionSurface() override { return &regionSurface_; }
  void regionChanged() override {}
  void showCarPicture(int index) override { carPicture = index; }
  void placeCar(float left, float top) override {
    carLeft = left;
    carTop = top;
  }
  void setOutline(const OutlineLine (&l)[4]) override {
    for (int i = 0; i < 4; ++i) outline[i] = l[i];
  }
  void showHeading(int16_t v) override { heading = v; }
  void showCorrection(int16_t v) override { correction = v; }
  void showSpeed(int v) override { speedText = v; }
  void showNeurons(int v) override { neurons = v; }
  void showUnknown(bool v) override { unknownShown = v; }
  void beep() override { ++beeps; }
  void focusRoad() override { ++roadFocused; }
  bool expertStyle() const override { return expert; }
  bool timerRunning() const override { return timer; }
  void setTimerRunning(bool on) override { timer = on; }
  void processPendingEvents() override { ++eventRounds; }

  // What the trainer showed last.
  int carPicture = 0;
  float carLeft = 0, carTop = 0;
  OutlineLine outline[4] = {};
  int heading = -1, correction = -1, speedText = -1, neurons = -1;
  bool unknownShown = true;
  int beeps = 0, roadFocused = 0, eventRounds = 0;
  bool expert = false, timer = false;

 private:
  std::vector<uint8_t> road_;
  std::vector<uint8_t> region_;
  VXSurface roadSurface_{};
  VXSurface regionSurface_{};
};

}  // namespace roadmind
