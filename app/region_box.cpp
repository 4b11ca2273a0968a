#include "app/region_box.h"

#include <QPainter>
#include <QPalette>

namespace roadmind {

RegionBox::RegionBox(QWidget* parent)
    : QWidget(parent), view_(48, 48, QImage::Format_RGB32), unknown_(new QLabel("??", this)) {
  view_.fill(palette().color(QPalette::Window));
  surface_ = VXSurface{view_.bits(), 48, 48, static_cast<int32_t>(view_.bytesPerLine()),
                       VX_SURFACE_BGRX32};
  setFixedSize(52, 52);  // 48 x 48 inside a 2-pixel frame
  unknown_->setGeometry(8, 4, 34, 37);
  QFont f = unknown_->font();
  f.setPointSize(24);
  unknown_->setFont(f);
  unknown_->setStyleSheet("color: rgb(128, 128, 255); background: transparent;");
}

void RegionBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::WindowText));
  p.drawImage(2, 2, view_);
}

}  // namespace roadmind
