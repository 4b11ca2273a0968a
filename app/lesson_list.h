// The lesson list: a dock with one row a lesson of the present network,
// its number, correction, where and at what heading it was taught, the
// neuron it made or that already knew the view, and that neuron's field
// now.  Choosing a row tells the window, which puts the car there.
#pragma once

#include <QDockWidget>
#include <QLabel>
#include <QTableWidget>
#include <vector>

#include "app/lesson_places.h"
#include "app/network_state.h"

namespace roadmind {

class LessonList : public QDockWidget {
  Q_OBJECT
 public:
  explicit LessonList(QWidget* parent);

  // The lessons, against the network's neurons as they are now (their
  // fields and category words, neuron 0 first).  `neurons` is the count
  // the network holds, for the note shown when there are no places.
  void showLessons(const std::vector<LessonPlace>& places, const std::vector<FieldAndCategory>& neurons);
  // Selects the lesson at `index` (-1: none) without telling anyone.
  void selectLesson(int index);
  int selectedLesson() const;

  int rows() const { return table_->rowCount(); }
  QString cell(int row, int column) const;
  QString header(int column) const;
  QString note() const { return note_->text(); }
  QTableWidget* table() const { return table_; }

 signals:
  // The person chose the lesson at `index`.
  void lessonChosen(int index);

 private:
  QLabel* note_;
  QTableWidget* table_;
  bool quiet_ = false;
};

}  // namespace roadmind
