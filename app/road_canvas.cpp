/*
 * Holds the road picture that strokes paint into and keeps the library's surface pointing at its
 * pixels. Strokes are gathered disc by disc and handed out by finishStroke as before and after
 * pixels, which putPixels writes back exactly for undo and redo. Lesson marks, the next-step ghost
 * and the region outline are drawn only on screen, over the picture, so they never reach the
 * picture the library reads. Mouse events go out through the onMove, onPress and onRelease
 * callbacks with the buttons packed as a set.
 */
#include "app/road_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/network_panel.h"

namespace roadmind {

namespace {
constexpr double kMarkRadius = 4.0;
// Left and right together give 3, left alone 1, any other button 0.
int buttonSet(Qt::MouseButtons b) { return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0); }
}  // namespace

RoadCanvas::RoadCanvas(QWidget* parent) : QWidget(parent), car_(new QLabel(this)) {
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::StrongFocus);
  car_->setScaledContents(true);
  car_->resize(41, 41);
  // Clicks on the car image reach the canvas, so painting under the car works.
  car_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QImage plain(800, 600, QImage::Format_RGB32);
  plain.fill(background_);
  setPicture(plain);
}

void RoadCanvas::setPicture(QImage picture) {
  // RGB32 matches the BGRX32 surface that resetSurface gives the library.
  picture_ = std::move(picture).convertToFormat(QImage::Format_RGB32);
  // A stroke in progress describes the old picture, so it is dropped here.
  strokeArea_ = {};
  strokeStart_ = {};
  setFixedSize(picture_.size());
  resetSurface();
  update();
}

void RoadCanvas::clearPicture() {
  picture_.fill(background_);
  resetSurface();
  update();
}

bool RoadCanvas::plain() const {
  const QRgb grass = background_.rgb();
  for (int y = 0; y < picture_.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(picture_.constScanLine(y));
    if (std::any_of(row, row + picture_.width(), [&](QRgb p) { return p != grass; })) return false;
  }
  return true;
}

// The library reads the picture's pixels where the surface points; a
// picture shared with an undo step gets pixels of its own when changed.
void RoadCanvas::resetSurface() {
  // Must follow every change to picture_: bits() makes its pixels its own and may move them,
  // leaving an older pointer stale.
  surface_ = VXSurface{picture_.bits(), picture_.width(), picture_.height(),
                       static_cast<int32_t>(picture_.bytesPerLine()), VX_SURFACE_BGRX32};
}

void RoadCanvas::paintDisc(QPoint centre, int radius) {
  // Assigning shares the pixels; the painter below makes picture_ take its own copy, so
  // strokeStart_ keeps the pixels from before the stroke.
  if (strokeArea_.isNull()) strokeStart_ = picture_;
  {
    QPainter p(&picture_);
    p.setPen(roadColour_);
    p.setBrush(roadColour_);
    p.drawEllipse(centre, radius, radius);
  }
  resetSurface();
  // One pixel of margin on each side: radius 30 at (100, 100) gives a 63 by 63 square from (69,
  // 69). Clipping it to the picture keeps the copies in finishStroke inside the image.
  const QRect disc(centre - QPoint(radius + 1, radius + 1), QSize(2 * radius + 3, 2 * radius + 3));
  strokeArea_ |= disc & picture_.rect();
  update(disc);
}

Stroke RoadCanvas::finishStroke() {
  Stroke s;
  // Only the covered area is copied, so a stroke's undo costs its rectangle and not the whole
  // picture.
  if (!strokeArea_.isNull()) s = Stroke{strokeArea_, strokeStart_.copy(strokeArea_), picture_.copy(strokeArea_)};
  strokeArea_ = {};
  strokeStart_ = {};
  return s;
}

void RoadCanvas::putPixels(QPoint at, const QImage& pixels) {
  {
    QPainter p(&picture_);
    // Source mode replaces the pixels instead of blending them, so undo restores them exactly.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(at, pixels);
  }
  resetSurface();
  update(QRect(at, pixels.size()));
}

void RoadCanvas::placeCar(float left, float top) {
  // Rounded rather than truncated, so 10.6 puts the car at 11.
  car_->move(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
}

void RoadCanvas::showCarPicture(const QPixmap& picture) { car_->setPixmap(picture); }

void RoadCanvas::setOutline(const OutlineLine (&lines)[4]) {
  for (int i = 0; i < 4; ++i) outline_[i] = lines[i];
  update();
}

void RoadCanvas::setGhost(std::optional<NextStepGhost> ghost) {
  ghost_ = std::move(ghost);
  update();
}

void RoadCanvas::setLessonMarks(std::vector<LessonMark> marks) {
  marks_ = std::move(marks);
  update();
}

void RoadCanvas::setSelectedMark(int index) {
  if (index == selectedMark_) return;
  selectedMark_ = index;
  update();
}

int RoadCanvas::markAt(QPoint at) const {
  if (!marksShown_) return -1;
  // The last drawn lies on top.
  for (int i = static_cast<int>(marks_.size()) - 1; i >= 0; --i)
    if (QLineF(QPointF(at), QPointF(marks_[i].at)).length() <= kMarkRadius + 2) return i;
  return -1;
}

void RoadCanvas::setLessonMarksShown(bool shown) {
  marksShown_ = shown;
  update();
}

void RoadCanvas::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // Only the damaged rectangle is copied from the picture, which keeps the repaints from paintDisc
  // cheap.
  p.drawImage(event->rect(), picture_, event->rect());
  if (marksShown_) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    for (const LessonMark& m : marks_) {
      p.setBrush(turnColour(m.turn));
      p.drawEllipse(QPointF(m.at), kMarkRadius, kMarkRadius);
    }
    // An index left over from a longer list is drawn as no ring.
    if (selectedMark_ >= 0 && selectedMark_ < static_cast<int>(marks_.size())) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(Qt::white, 2));
      // A white ring with a black ring outside it stays visible on both the grey road and the
      // green grass.
      p.drawEllipse(QPointF(marks_[selectedMark_].at), kMarkRadius + 4, kMarkRadius + 4);
      p.setPen(QPen(Qt::black, 1));
      p.drawEllipse(QPointF(marks_[selectedMark_].at), kMarkRadius + 6, kMarkRadius + 6);
    }
    p.restore();
  }
  if (ghost_) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(0.45);
    const QSizeF car = ghost_->picture.size();
    // The ghost car image is centred on where the step ends.
    p.drawPixmap(QRectF(ghost_->at - QPointF(car.width() / 2, car.height() / 2), car), ghost_->picture,
                 QRectF(ghost_->picture.rect()));
    p.setOpacity(1.0);
    // From the car's centre along the next heading, out past its nose.
    const double theta = ghost_->heading * 3.14 / 180;
    // Heading is clockwise from up while screen y grows downwards: 90 gives (1, 0), pointing
    // right.
    const QPointF direction(std::sin(theta), -std::cos(theta));
    const double length = QLineF(ghost_->from, ghost_->at).length() + 34;
    const QPointF tip = ghost_->from + direction * length;
    const QPointF side(-direction.y(), direction.x());
    p.setPen(QPen(ghost_->colour, 2));
    p.drawLine(ghost_->from, tip);
    p.setBrush(ghost_->colour);
    // The arrowhead's two back corners sit 8 pixels behind the tip and 5 to either side of the
    // line.
    p.drawPolygon(QPolygonF({tip, tip - direction * 8 + side * 5, tip - direction * 8 - side * 5}));
    p.restore();
  }
  p.setPen(QColor(128, 128, 255));
  // Drawn last, so the outline lies over the marks and the ghost.
  for (const OutlineLine& l : outline_) p.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
}

void RoadCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (onMove) onMove(buttonSet(event->buttons()), event->position().toPoint());
}

void RoadCanvas::mousePressEvent(QMouseEvent* event) {
  if (onPress) onPress(buttonSet(event->button()), event->modifiers());
}

void RoadCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (onRelease) onRelease(buttonSet(event->button()), event->position().toPoint());
}

}  // namespace roadmind
