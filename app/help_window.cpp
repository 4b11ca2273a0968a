#include "app/help_window.h"

#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QShortcut>

#include "app/fitted_text.h"

namespace roadmind {

namespace {

// Places are designed in twips: 15 make one pixel.
QRect twips(int left, int top, int width, int height) {
  return QRect(left / 15, top / 15, width / 15, height / 15);
}

QLabel* text(QWidget* parent, const QString& s, QRect place, bool transparent = false) {
  auto* l = new QLabel(s, parent);
  l->setStyleSheet(transparent ? "background: transparent;" : "background-color: rgb(255, 255, 0);");
  l->setGeometry(place);
  fitFont(l, designFont(12));
  return l;
}

// A label as wide as its text, within its frame.
QLabel* autoSized(QWidget* frame, const QString& s, int left, int top, bool transparent) {
  QLabel* l = text(frame, s, twips(left, top, frame->width() * 15 - 2 * left, 375), transparent);
  l->resize(l->fontMetrics().horizontalAdvance(s) + 2, l->height());
  return l;
}

QGroupBox* frame(QWidget* parent, const QString& title, QRect place) {
  auto* g = new QGroupBox(title, parent);
  g->setGeometry(place);
  fitFont(g, designFont(8));
  return g;
}

}  // namespace

HelpWindow::HelpWindow(QWidget* owner, const QString& pictureFolder) : QDialog(owner) {
  setObjectName("frmHelp");
  setWindowTitle("Help");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setStyleSheet("QDialog { background-color: white; }");
  setFixedSize(6915 / 15, 5520 / 15);
  move(3345 / 15, 3330 / 15);

  text(this, "To draw the road, move the mouse with the right button down ", twips(105, 120, 6495, 375));
  text(this, "To change color of the road, Shift + right button down ", twips(105, 495, 6495, 375));

  QGroupBox* steering = frame(this, "Steering", twips(105, 1035, 3075, 1515));
  autoSized(steering, "LEFT and RIGHT arrows", 165, 480, true);
  text(steering, "ENTER to learn the move", twips(165, 1050, 2850, 375));

  auto* picture = new QLabel(this);
  picture->setScaledContents(true);
  picture->setPixmap(QPixmap(pictureFolder + "/racing.gif"));
  picture->setGeometry(twips(3705, 990, 2415, 1695));

  QGroupBox* speed = frame(this, "Speed", twips(105, 2880, 3075, 1515));
  autoSized(speed, "UP arrow = faster", 165, 480, false);
  autoSized(speed, "DOWN arrow = slower", 165, 960, false);

  QGroupBox* action = frame(this, "Action", twips(3510, 2850, 3075, 1515));
  text(action, "Space bar = next move", twips(105, 300, 2760, 375));
  text(action, "\" / \" = toggle Start/Stop", twips(120, 720, 2760, 375));
  text(action, "Back space = back track", twips(120, 1080, 2760, 375));

  QLabel* start = text(this, "Close this window to start driving !!!", twips(105, 4455, 6705, 480));
  fitFont(start, designFont(18, true));
  start->setAlignment(Qt::AlignCenter);
  start->setStyleSheet("background-color: rgb(255, 128, 0); color: palette(highlighted-text);");

  // Escape closes the window, wherever the focus is in it.
  connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QDialog::close);
}

}  // namespace roadmind
