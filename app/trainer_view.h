// What the trainer's procedures show and ask of the window.  The window
// implements it with widgets; tests and tools with plain memory.
#pragma once

#include <cstdint>

#include "oculon.h"

namespace roadmind {

struct OutlineLine {
  float x1, y1, x2, y2;
};

class TrainerView {
 public:
  virtual ~TrainerView() = default;

  // The road picture box: its inner size and its persistent picture.
  virtual int roadWidth() const = 0;
  virtual int roadHeight() const = 0;
  virtual VXSurface* roadSurface() = 0;
  // The ROI box's 48 x 48 picture, and a note that it changed.
  virtual VXSurface* regionSurface() = 0;
  virtual void regionChanged() = 0;

  virtual void showCarPicture(int index) = 0;  // 1..72: heading 5 x (index - 1)
  virtual void placeCar(float left, float top) = 0;
  virtual void setOutline(const OutlineLine (&lines)[4]) = 0;

  virtual void showHeading(int16_t heading) = 0;
  virtual void showCorrection(int16_t correction) = 0;
  virtual void showSpeed(int value) = 0;  // 25 x Speed
  virtual void showNeurons(int count) = 0;
  virtual void showUnknown(bool visible) = 0;  // the "??" label
  virtual void beep() = 0;
  virtual void focusRoad() = 0;

  virtual bool expertStyle() const = 0;
  virtual bool timerRunning() const = 0;
  virtual void setTimerRunning(bool on) = 0;
  // A driving step is done: until the next recognition the engine's
  // read-out still holds the answer to the step's view.
  virtual void stepTaken() {}
  // FeatureVector, the view the next lesson teaches, was taken afresh or
  // put back outside a driving step.
  virtual void viewChanged() {}
  // A driving step ran the car into the edge of the picture, where it
  // stays.
  virtual void carAtEdge() {}
  // The car was put down somewhere (reset, or given back by an undo): how
  // it drives is counted afresh from there.
  virtual void carPlaced() {}
  // Lets the window handle the events that arrived during a driving step.
  virtual void processPendingEvents() = 0;
};

}  // namespace roadmind
