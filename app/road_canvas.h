// The road picture box: a persistent picture that strokes paint into, the
// car image on it and the outline of the region ahead drawn over it (never
// into the picture).  It keeps what a stroke covered, for undo.
#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/network_panel_model.h"
#include "app/trainer_view.h"

namespace roadmind {

// Where a lesson was given, and which way it turns.
struct LessonMark {
  QPoint at;
  Turn turn;
  bool operator==(const LessonMark&) const = default;
};

// Where the next driving step takes the car: a faint car there and an
// arrow from the car along its next heading.
struct NextStepGhost {
  QPointF from, at;  // the car's centre now and after the step
  int heading = 0;   // after the step
  QPixmap picture;   // the car at that heading
  QColor colour;     // the turn's
};

// The pixels one stroke covered, before and after it.
struct Stroke {
  QRect area;
  QImage before, after;
};

class RoadCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit RoadCanvas(QWidget* parent);

  // The inner size follows the picture.  Given the only reference to a
  // large picture, the canvas keeps it without a copy.
  void setPicture(QImage picture);
  void clearPicture();  // background colour only, same size
  // Whether the picture holds nothing but the background colour.
  bool plain() const;
  const QImage& picture() const { return picture_; }
  VXSurface* surface() { return &surface_; }

  // A filled disc in the drawing colour, into the persistent picture; the
  // first disc since the last finished stroke starts a stroke.
  void paintDisc(QPoint centre, int radius);
  // The stroke painted since the last call; an empty area when none was.
  Stroke finishStroke();
  // Puts `pixels` into the picture with their top-left corner at `at`.
  void putPixels(QPoint at, const QImage& pixels);
  void setRoadColour(const QColor& c) { roadColour_ = c; }
  QColor roadColour() const { return roadColour_; }

  void placeCar(float left, float top);
  void showCarPicture(const QPixmap& picture);
  QLabel* car() { return car_; }
  void setOutline(const OutlineLine (&lines)[4]);

  void setGhost(std::optional<NextStepGhost> ghost);
  const std::optional<NextStepGhost>& ghost() const { return ghost_; }

  // Dots where lessons were given, drawn over the picture, never into it.
  void setLessonMarks(std::vector<LessonMark> marks);
  const std::vector<LessonMark>& lessonMarks() const { return marks_; }
  void setLessonMarksShown(bool shown);
  bool lessonMarksShown() const { return marksShown_; }
  // The mark drawn ringed, as its lesson is chosen; -1 for none.
  void setSelectedMark(int index);
  int selectedMark() const { return selectedMark_; }
  // The shown mark under `at`, or -1.
  int markAt(QPoint at) const;

  // Mouse events in picture pixels, with the buttons as a set: 1 left, 2 right.
  std::function<void(int buttons, QPoint at)> onMove;
  std::function<void(int button, QPoint at)> onRelease;
  std::function<void(int button, Qt::KeyboardModifiers modifiers)> onPress;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void resetSurface();

  QImage picture_;
  QImage strokeStart_;  // the picture when the current stroke began
  QRect strokeArea_;
  VXSurface surface_{};
  QColor background_{0, 255, 0};
  QColor roadColour_{192, 192, 192};
  QLabel* car_;
  OutlineLine outline_[4] = {};
  std::optional<NextStepGhost> ghost_;
  std::vector<LessonMark> marks_;
  bool marksShown_ = true;
  int selectedMark_ = -1;
};

}  // namespace roadmind
