#include "app/help_window.h"

#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/fitted_text.h"

namespace roadmind {

namespace {

// Places are designed in twips: 15 make one pixel.
QRect twips(int left, int top, int width, int height) { return QRect(left / 15, top / 15, width / 15, height / 15); }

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

const QSize kKeysSize(6915 / 15, 5520 / 15);
const QSize kGuideSize(600, 640);

// How a lesson works, the two styles, Forget, undo, the panel and the test
// drive, and a way to teach a new road in three lessons: one screen.
const char* const kGuide = R"(
<h3>How the network learns</h3>
<p>The car sees the square of road just ahead of it (the panel's <i>What the car sees</i>).
Steer with <b>Left</b> and <b>Right</b> until the car points where it should go, then press
<b>Enter</b>: the network keeps that view together with the correction you just made, as a
neuron. When it drives (<b>Space</b> for one step, <b>/</b> to run, <b>Esc</b> to stop) it
compares each new view with its lessons and turns the car by the correction of the one that
matches. <b>0</b> clears the correction, so that the next lesson teaches <i>straight on</i>.
The first lesson of an empty network always teaches straight on.</p>
<p><b>Trainee</b> answers only when a view lies inside some neuron's field: an unfamiliar view
stops the car and shows ??, the moment to teach it. <b>Expert</b> always takes the nearest
neuron, so it drives on and may guess; the panel says how far the nearest lesson is.</p>
<p><b>Forget</b> empties the network. <b>Edit &rarr; Undo</b> (Ctrl+Z) takes back a lesson,
Forget, a load, a painted stroke, a car drag or a background change; Redo (Ctrl+Y) gives it
again. <b>Backspace</b> backs the car up one step, so you can teach the view where a run went
wrong. Drag the car with the left mouse button; paint road with the right one.</p>
<p><b>The network panel</b> shows what the car sees, the neuron that matches best and what it
remembers, the answer and how sure it is, the nearest neurons with their distance against
their field (hover over a bar for its numbers), and how many neurons each turn has.
The status bar counts laps, unknown views, steps off the road and lessons;
<b>Drive &rarr; Test Drive</b> lets the network drive every shipped road.</p>
<h3>A new road in three lessons</h3>
<ol>
<li>Choose <b>Expert</b>. Put the car on a straight, pointing along the road, and press
<b>Enter</b>: straight on.</li>
<li>Run with <b>/</b>. When the car leaves the road in a bend, stop it with <b>Esc</b>, press
<b>Backspace</b> until it stands where the bend begins (ten presses or so), turn it with the
arrow of the bend until it points along the road, and press <b>Enter</b>.</li>
<li>Run again, and where it leaves the road next, do the same. Most roads then go round;
where one still goes wrong, teach that place the same way.</li>
</ol>
)";

}  // namespace

HelpWindow::HelpWindow(QWidget* owner, const QString& pictureFolder) : QDialog(owner) {
  setObjectName("frmHelp");
  setWindowTitle("Help");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setStyleSheet("QDialog { background-color: white; }");
  move(3345 / 15, 3330 / 15);

  // The keys, as designed, on the first screen.
  auto* page = keys_ = new QWidget(this);
  page->setGeometry(QRect(QPoint(0, 0), kKeysSize));

  text(page, "To draw the road, move the mouse with the right button down ", twips(105, 120, 6495, 375));
  text(page, "To change color of the road, Shift + right button down ", twips(105, 495, 6495, 375));

  QGroupBox* steering = frame(page, "Steering", twips(105, 1035, 3075, 1515));
  autoSized(steering, "LEFT and RIGHT arrows", 165, 480, true);
  text(steering, "ENTER to learn the move", twips(165, 1050, 2850, 375));

  auto* picture = new QLabel(page);
  picture->setScaledContents(true);
  picture->setPixmap(QPixmap(pictureFolder + "/racing.gif"));
  picture->setGeometry(twips(3705, 990, 2415, 1695));

  QGroupBox* speed = frame(page, "Speed", twips(105, 2880, 3075, 1515));
  autoSized(speed, "UP arrow = faster", 165, 480, false);
  autoSized(speed, "DOWN arrow = slower", 165, 960, false);

  QGroupBox* action = frame(page, "Action", twips(3510, 2850, 3075, 1515));
  text(action, "Space bar = next move", twips(105, 300, 2760, 375));
  text(action, "\" / \" = toggle Start/Stop", twips(120, 720, 2760, 375));
  text(action, "Back space = back track", twips(120, 1080, 2760, 375));

  QLabel* start = text(page, "Close this window to start driving !!!", twips(105, 4455, 6705, 480));
  fitFont(start, designFont(18, true));
  start->setAlignment(Qt::AlignCenter);
  start->setStyleSheet("background-color: rgb(255, 128, 0); color: palette(highlighted-text);");

  auto* more = new QPushButton("How Roadmind learns >", page);
  more->setObjectName("CmdGuide");
  more->setGeometry(QRect(kKeysSize.width() - 190, 336, 182, 26));
  fitFont(more, designFont(9));
  connect(more, &QPushButton::clicked, this, &HelpWindow::showGuide);

  // The guide in words on the second.
  guide_ = new QWidget(this);
  guide_->setGeometry(QRect(QPoint(0, 0), kGuideSize));
  auto* column = new QVBoxLayout(guide_);
  guideText_ = new QTextBrowser(guide_);
  guideText_->setObjectName("Guide");
  guideText_->setHtml(kGuide);
  guideText_->setFont(designFont(10));
  column->addWidget(guideText_);
  auto* back = new QPushButton("< Keys", guide_);
  back->setObjectName("CmdKeys");
  connect(back, &QPushButton::clicked, this, &HelpWindow::showKeys);
  column->addWidget(back, 0, Qt::AlignLeft);
  showKeys();

  // Escape closes the window, wherever the focus is in it.
  connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QDialog::close);
}

void HelpWindow::showKeys() {
  guide_->hide();
  keys_->show();
  setFixedSize(kKeysSize);
}

void HelpWindow::showGuide() {
  keys_->hide();
  guide_->show();
  setFixedSize(kGuideSize);
}

bool HelpWindow::guideShown() const { return guide_->isVisibleTo(this); }

QString HelpWindow::guideText() const { return guideText_->toPlainText(); }

}  // namespace roadmind
