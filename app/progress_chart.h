// The progress chart: laps, unknown views and steps off the road against
// the lessons given, one point for each count of lessons, the last one
// growing as the car drives; each lesson is marked on the axis in the
// colour of its turn.
#pragma once

#include <QDockWidget>
#include <QPointF>
#include <vector>

#include "app/edit_history.h"

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
QT_END_NAMESPACE

namespace roadmind {

class ProgressChart : public QDockWidget {
  Q_OBJECT
 public:
  explicit ProgressChart(QWidget* parent);

  void showProgress(const LessonLog& lessons);

  // What is drawn, for tests: the points of a series ("laps", "unknown
  // views", "steps off the road", "lessons").
  std::vector<QPointF> points(const QString& series) const;
  QChartView* view() const { return view_; }

 private:
  QChart* chart_;
  QChartView* view_;
  QLineSeries *laps_, *unknown_, *offRoad_;
  QScatterSeries* lessons_;
  QValueAxis *x_, *counts_, *lapAxis_;
};

}  // namespace roadmind
