/*
 * A dockable chart of driving progress against lessons given. The constructor builds three line
 * series, a triangle scatter series and three value axes once. Laps use their own right-hand axis,
 * while unknown views, steps off the road and the lesson triangles share the left counts axis; all
 * of them share the x axis. showProgress replaces every series' points from a LessonLog and
 * rescales the axes. points reads a series back by name.
 */
#include "app/progress_chart.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>

#include "app/fitted_text.h"
#include "app/network_panel.h"
#include "app/network_panel_model.h"

namespace roadmind {

namespace {

// Points are drawn as markers as well as lines, so a single progress point stays visible. The
// caller hands the series to the chart, which then owns it.
QLineSeries* line(const char* name, QColor colour) {
  auto* s = new QLineSeries;
  s->setName(name);
  s->setColor(colour);
  s->setPointsVisible(true);
  return s;
}

// A round top for an axis that holds `most`.
int axisTop(int most) {
  // The top climbs 4, 6, 8, 10 and then doubles. For most = 13 that gives 4, 6, 8, 10, 20, so 20
  // is returned. Any value up to 4, including 0, gives 4.
  int top = 4;
  while (top < most) top = top < 10 ? top + 2 : top * 2;
  return top;
}

}  // namespace

ProgressChart::ProgressChart(QWidget* parent) : QDockWidget("Progress", parent) {
  setObjectName("ProgressChart");
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  setFocusPolicy(Qt::NoFocus);
  chart_ = new QChart;
  chart_->setTitle("How the car drove with each number of lessons");
  chart_->setTitleFont(designFont(8, true));
  chart_->legend()->setFont(designFont(8));
  chart_->legend()->setAlignment(Qt::AlignBottom);
  chart_->setMargins(QMargins(2, 2, 2, 2));
  laps_ = line("laps", QColor(0, 150, 0));
  unknown_ = line("unknown views", QColor(128, 128, 255));
  offRoad_ = line("steps off the road", QColor(200, 40, 40));
  lessons_ = new QScatterSeries;
  lessons_->setName("lessons");
  lessons_->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
  lessons_->setMarkerSize(13);
  lessons_->setColor(Qt::black);
  // Series are added before the axes are attached, because a series can only attach to axes of a
  // chart it already belongs to.
  for (QXYSeries* s : std::initializer_list<QXYSeries*>{unknown_, offRoad_, laps_, lessons_}) chart_->addSeries(s);

  x_ = new QValueAxis;
  x_->setTitleText("lessons given");
  x_->setLabelFormat("%d");
  counts_ = new QValueAxis;
  counts_->setTitleText("views, steps");
  counts_->setLabelFormat("%d");
  lapAxis_ = new QValueAxis;
  lapAxis_->setTitleText("laps");
  lapAxis_->setLabelFormat("%d");
  for (QValueAxis* a : {x_, counts_, lapAxis_}) {
    a->setTitleFont(designFont(8));
    a->setLabelsFont(designFont(7));
  }
  chart_->addAxis(x_, Qt::AlignBottom);
  chart_->addAxis(counts_, Qt::AlignLeft);
  chart_->addAxis(lapAxis_, Qt::AlignRight);
  for (QXYSeries* s : std::initializer_list<QXYSeries*>{unknown_, offRoad_, lessons_}) {
    s->attachAxis(x_);
    s->attachAxis(counts_);
  }
  laps_->attachAxis(x_);
  laps_->attachAxis(lapAxis_);

  view_ = new QChartView(chart_, this);
  view_->setObjectName("ProgressView");
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setFocusPolicy(Qt::NoFocus);
  view_->setMinimumSize(300, 200);
  setWidget(view_);
  setToolTip(
      "For each number of lessons: the laps, unknown views and steps off the road of the driving done while the "
      "network had that many lessons. The last point grows as the car drives; a triangle marks each lesson, "
      "coloured by its turn.");
}

void ProgressChart::showProgress(const LessonLog& log) {
  QList<QPointF> laps, unknown, offRoad, lessons;
  int most = 0, mostLaps = 0;
  for (const ProgressPoint& p : log.progress) {
    laps << QPointF(p.lessons, p.laps);
    unknown << QPointF(p.lessons, p.unknownViews);
    offRoad << QPointF(p.lessons, p.offRoad);
    most = std::max({most, p.unknownViews, p.offRoad});
    mostLaps = std::max(mostLaps, p.laps);
  }
  // Each lesson is a triangle at x = its number and y = 0, sitting on the x axis.
  for (const LessonPlace& p : log.places) lessons << QPointF(p.number, 0);
  laps_->replace(laps);
  unknown_->replace(unknown);
  offRoad_->replace(offRoad);
  lessons_->replace(lessons);
  // Point i of lessons_ came from log.places[i] just above, so the colour of each triangle follows
  // that lesson's turn.
  for (int i = 0; i < lessons_->count(); ++i)
    lessons_->setPointConfiguration(i, QXYSeries::PointConfiguration::Color,
                                    turnColour(turnOf(log.places[static_cast<size_t>(i)].category)));
  // At least 1, so the range never collapses. With nothing given and no progress, x runs from -0.2
  // to 1.2.
  const int lastLesson = std::max(1, std::max(log.given, log.progress.empty() ? 0 : log.progress.back().lessons));
  x_->setRange(-0.2, lastLesson + 0.2);
  x_->setTickType(QValueAxis::TicksDynamic);
  x_->setTickAnchor(0);
  // Keeps at most about ten tick intervals. For lastLesson 25 the interval is (25+9)/10 = 3,
  // giving ticks at 0, 3, …, 24.
  x_->setTickInterval((lastLesson + 9) / 10);
  counts_->setRange(0, axisTop(most));
  lapAxis_->setRange(0, axisTop(mostLaps));
}

// Matches the names given in the constructor; an unknown name yields an empty vector.
std::vector<QPointF> ProgressChart::points(const QString& series) const {
  for (const QXYSeries* s : std::initializer_list<const QXYSeries*>{laps_, unknown_, offRoad_, lessons_})
    if (s->name() == series) {
      const QList<QPointF> p = s->points();
      return {p.begin(), p.end()};
    }
  return {};
}

}  // namespace roadmind
