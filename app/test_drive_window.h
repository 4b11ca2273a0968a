// The test drive's window: what the drive was, a table that explains its
// columns, a small picture of each road with the car's track on it (where
// it went off the road, where views were unknown or guessed, where it
// stopped), for the network in place and, side by side, a second
// knowledge file.
#pragma once

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <vector>

#include "app/oculon_binding.h"
#include "app/test_drive.h"

namespace roadmind {

// A road's picture, small, with the car's track drawn on it.
QImage trackPicture(const QImage& road, const TestDriveRow& row, int width);

class TestDriveWindow : public QDialog {
  Q_OBJECT
 public:
  TestDriveWindow(QWidget* parent, OculonBinding& oculon);

  // The drive of the network called `firstName`, and of `secondName` when
  // `second` is given.
  void showDrive(const QString& firstName, const std::vector<TestDriveRow>& first, const QString& secondName,
                 const std::vector<TestDriveRow>* second, bool expert);

  const TestDriveTable& table() const { return table_; }
  QTableWidget* tableWidget() const { return grid_; }
  // The grid's column that shows the table's column `header`, or -1.
  int columnOf(const QString& header) const;
  QString titleText() const { return title_->text(); }
  QString legendText() const { return legend_->text(); }
  // The picture in row `row` for the first (0) or second (1) network.
  QImage track(int row, int network) const;

 signals:
  void compareRequested();

 private:
  OculonBinding& oculon_;
  QLabel* title_;
  QTableWidget* grid_;
  QLabel* legend_;
  QPushButton* compare_;
  TestDriveTable table_;
  std::vector<std::vector<QImage>> tracks_;  // by network, then road
};

}  // namespace roadmind
