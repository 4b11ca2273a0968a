// The ROI box: the 48 x 48 view of the road ahead, turned with the car, and
// the "??" shown over it when the network does not know the view.
#pragma once

#include <QImage>
#include <QLabel>
#include <QWidget>

#include "oculon.h"

namespace roadmind {

class RegionBox : public QWidget {
  Q_OBJECT
 public:
  explicit RegionBox(QWidget* parent);
  VXSurface* surface() { return &surface_; }
  const QImage& view() const { return view_; }
  QLabel* unknownLabel() { return unknown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage view_;
  VXSurface surface_{};
  QLabel* unknown_;
};

}  // namespace roadmind
