/*
 * Shows a test drive as a dialog: a title, a grid with each road's track picture beside its
 * counts, and a legend, for one network or two side by side. showDrive takes the words from
 * testDriveTable, reads each road picture once through the library, draws the car's track over it
 * with trackPicture, then fills the grid and sizes the dialog to it within the screen. The Compare
 * button only emits compareRequested. columnOf and track read back what the last showDrive put
 * into the grid and tracks_.
 */
#include "app/test_drive_window.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <map>

#include "app/fitted_text.h"
#include "app/road_files.h"

namespace roadmind {

namespace {

// Width in pixels of each track picture; the grid's icons are three quarters as tall.
constexpr int kPictureWidth = 150;

QString text(const std::string& s) { return QString::fromStdString(s); }

// What each kind of column means, for its header's tooltip.
QString explanation(const QString& header) {
  // Matched by suffix, so "A laps" and "B laps" get the same tooltip as "laps".
  if (header.endsWith("laps")) return "Times round the road";
  if (header.endsWith("stopped by an unknown view"))
    return "The step at which a view no lesson's field holds stopped the car, as Trainee does: its drive on that "
           "road ends there";
  if (header.endsWith("guesses"))
    return "Steps whose view lay beyond the field of the nearest lesson, where Expert drove on with that lesson's "
           "turn";
  if (header.endsWith("steps off the road")) return "Steps that ended with the car's centre on the grass";
  if (header.endsWith("track"))
    return "The car's track: green where it started, red where it was off the road, blue where the view was "
           "unknown or guessed, a cross where it stopped";
  // Any other header, which here is the first column's "road".
  return "The shipped road";
}

}  // namespace

QImage trackPicture(const QImage& road, const TestDriveRow& row, int width) {
  // A null or zero-width road gives a null image, which showDrive leaves as an empty cell.
  if (road.isNull() || road.width() == 0) return {};
  // Maps road coordinates to the picture: a 400-wide road drawn 150 wide gives 0.375, so x 200
  // lands at 75.
  const double scale = static_cast<double>(width) / road.width();
  QImage picture = road.scaledToWidth(width, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  auto at = [&](const TrackPoint& t) { return QPointF(t.x * scale, t.y * scale); };
  // The line starts from row.start, so the first step has a segment too.
  QPointF last = at(row.start);
  for (const TrackPoint& t : row.track) {
    const QPointF now = at(t);
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.drawLine(last, now);
    last = now;
  }
  // The marks over the line: where the car went wrong.
  for (const TrackPoint& t : row.track) {
    if (t.kind == TrackPoint::OnRoad) continue;
    p.setPen(Qt::NoPen);
    // Unknown and Guess share the blue mark.
    p.setBrush(t.kind == TrackPoint::OffRoad ? QColor(230, 30, 30) : QColor(60, 60, 255));
    p.drawEllipse(at(t), 1.6, 1.6);
  }
  // The start is drawn after the marks, so it stays visible over them.
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(0, 200, 0));
  p.drawEllipse(at(row.start), 3.0, 3.0);
  // The cross goes only on a stopped drive, at its last point, where the stopping step ended.
  if (row.stoppedAt > 0 && !row.track.empty()) {
    const QPointF end = at(row.track.back());
    p.setPen(QPen(QColor(200, 0, 200), 2));
    p.drawLine(end + QPointF(-4, -4), end + QPointF(4, 4));
    p.drawLine(end + QPointF(-4, 4), end + QPointF(4, -4));
  }
  return picture;
}

TestDriveWindow::TestDriveWindow(QWidget* parent, OculonBinding& oculon) : QDialog(parent), oculon_(oculon) {
  setObjectName("TestDriveWindow");
  setWindowTitle("Test Drive");
  setFont(designFont(9));
  auto* column = new QVBoxLayout(this);
  title_ = new QLabel(this);
  title_->setWordWrap(true);
  column->addWidget(title_);
  grid_ = new QTableWidget(this);
  grid_->setObjectName("TestDriveTable");
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  grid_->verticalHeader()->hide();
  column->addWidget(grid_, 1);
  legend_ = new QLabel(this);
  legend_->setWordWrap(true);
  column->addWidget(legend_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // ActionRole keeps the dialog open when the button is clicked.
  compare_ = buttons->addButton("Compare with a Knowledge File...", QDialogButtonBox::ActionRole);
  compare_->setObjectName("CmdCompare");
  connect(compare_, &QPushButton::clicked, this, &TestDriveWindow::compareRequested);
  // The Close button reports rejected, which closes the dialog.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  column->addWidget(buttons);
}

void TestDriveWindow::showDrive(const QString& firstName, const std::vector<TestDriveRow>& first,
                                const QString& secondName, const std::vector<TestDriveRow>* second, bool expert) {
  table_ = testDriveTable(first, second, expert);
  QString title = "The network as it stands drove each road by itself: " + text(table_.title) + ".";
  if (second != nullptr) title += "\nA: " + firstName + "    B: " + secondName;
  title_->setText(title);
  // Escaped because the label renders the bold heading as rich text.
  legend_->setText("<b>The columns.</b> " + text(table_.legend).toHtmlEscaped() + ".");

  // The road pictures, read once.
  std::map<std::string, QImage> roads;
  tracks_.clear();
  for (const std::vector<TestDriveRow>* rows : {&first, second}) {
    if (rows == nullptr) continue;
    std::vector<QImage> pictures;
    for (const TestDriveRow& r : *rows) {
      // Keyed by file name, so A's and B's rows for the same road share one read.
      if (!roads.count(r.picture))
        roads[r.picture] = readRoadPicture(oculon_, QFile::decodeName(r.picture.c_str())).picture;
      // A row that was not driven gets a null image and so an empty cell.
      pictures.push_back(r.problem.empty() ? trackPicture(roads[r.picture], r, kPictureWidth) : QImage());
    }
    tracks_.push_back(std::move(pictures));
  }

  // The grid: the road, then for each network its track and its columns.
  const int perNetwork = 3;
  const int networks = static_cast<int>(tracks_.size());
  QStringList headers{text(table_.header[0])};
  for (int n = 0; n < networks; ++n) {
    // The table's cells for network n sit at 1 + n*3 + c; the grid adds a track column before
    // them.
    headers << (networks == 1 ? QString("track") : QString(n == 0 ? "A track" : "B track"));
    for (int c = 0; c < perNetwork; ++c) headers << text(table_.header[1 + n * perNetwork + c]);
  }
  grid_->clear();
  grid_->setColumnCount(static_cast<int>(headers.size()));
  grid_->setRowCount(static_cast<int>(table_.rows.size()));
  for (int c = 0; c < headers.size(); ++c) {
    auto* item = new QTableWidgetItem(headers[c]);
    item->setToolTip(explanation(headers[c]));
    grid_->setHorizontalHeaderItem(c, item);
  }
  for (int r = 0; r < static_cast<int>(table_.rows.size()); ++r) {
    const std::vector<std::string>& cells = table_.rows[r];
    grid_->setItem(r, 0, new QTableWidgetItem(text(cells[0])));
    for (int n = 0; n < networks; ++n) {
      // Each network takes four grid columns: with two networks, B's track is column 5 and its
      // counts are 6 to 8.
      const int base = 1 + n * (perNetwork + 1);
      auto* picture = new QTableWidgetItem;
      const QImage& track = tracks_[n][r];
      if (!track.isNull()) picture->setData(Qt::DecorationRole, QPixmap::fromImage(track));
      grid_->setItem(r, base, picture);
      for (int c = 0; c < perNetwork; ++c) {
        auto* item = new QTableWidgetItem(text(cells[1 + n * perNetwork + c]));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->setItem(r, base + 1 + c, item);
      }
    }
  }
  // Icons sized 150 by 112 so the track pictures show at full width.
  grid_->setIconSize(QSize(kPictureWidth, kPictureWidth * 3 / 4));
  grid_->resizeColumnsToContents();
  grid_->resizeRowsToContents();
  grid_->horizontalHeader()->setStretchLastSection(true);

  // As large as the table asks, within the screen.
  const int width = grid_->horizontalHeader()->length() + grid_->verticalScrollBar()->sizeHint().width() + 40;
  const int height = grid_->verticalHeader()->length() + grid_->horizontalHeader()->height() + 200;
  QSize wanted(std::max(width, 600), height);
  // Kept 16 by 48 pixels inside the screen's free area, never wider than the screen allows.
  if (const QScreen* s = screen()) wanted = wanted.boundedTo(s->availableGeometry().size() - QSize(16, 48));
  resize(wanted);
}

int TestDriveWindow::columnOf(const QString& header) const {
  // The first column whose header matches, or -1 when none does.
  for (int c = 0; c < grid_->columnCount(); ++c)
    if (grid_->horizontalHeaderItem(c)->text() == header) return c;
  return -1;
}

QImage TestDriveWindow::track(int row, int network) const {
  // A network or row out of range gives a null image.
  if (network < 0 || network >= static_cast<int>(tracks_.size())) return {};
  if (row < 0 || row >= static_cast<int>(tracks_[network].size())) return {};
  return tracks_[network][row];
}

}  // namespace roadmind
