#include "app/region_box.h"

#include <QPainter>
#include <QPalette>

#include "app/fitted_text.h"

namespace roadmind {

RegionBox::RegionBox(QWidget* parent)
    : QWidget(parent), view_(48, 48, QImage::Format_RGB32), unknown_(new QLabel("??", this)) {
  view_.fill(palette().color(QPalette::Window));
  surface_ = VXSurface{view_.bits(), 48, 48, static_cast<int32_t>(view_.bytesPerLine()), VX_SURFACE_BGRX32};
  setFixedSize(52, 52);  // 48 x 48 inside a 2-pixel frame
  unknown_->setGeometry(8, 4, 34, 37);
  fitFont(unknown_, designFont(24));
  unknown_->setStyleSheet("color: rgb(128, 128, 255); background: transparent;");
  unknown_->hide();  // until a driving step meets a view the network does not know
}

void RegionBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::WindowText));
  p.drawImage(2, 2, view_);
}

}  // namespace roadmind
