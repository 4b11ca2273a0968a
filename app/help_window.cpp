/*
 * Builds the Help dialog as two pages stacked in one window: a keys page laid out at fixed places
 * converted from twips, and a guide page whose QTextBrowser shows the HTML guide with a steering
 * picture painted in memory. showKeys and showGuide hide one page, show the other and pass that
 * page's size to fitOnScreen, so the dialog's fixed size follows the page in view. guideSize tries
 * the guide widths narrowest first and measures a clone of the document at each until the text
 * fits the room that screenRoom reports. fitOnScreen bounds the size to that room and clamps the
 * position so the whole framed window stays on the available screen area.
 */
#include "app/help_window.h"

#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/fitted_text.h"

namespace roadmind {

namespace {

// Places are designed in twips: 15 make one pixel.
QRect twips(int left, int top, int width, int height) { return QRect(left / 15, top / 15, width / 15, height / 15); }

// Every label here gets the yellow background of the design unless `transparent` is set, and a
// 12-point design font passed to fitFont once the label has its place.
QLabel* text(QWidget* parent, const QString& s, QRect place, bool transparent = false) {
  auto* l = new QLabel(s, parent);
  l->setStyleSheet(transparent ? "background: transparent;" : "background-color: rgb(255, 255, 0);");
  l->setGeometry(place);
  fitFont(l, designFont(12));
  return l;
}

// A label as wide as its text, within its frame.
QLabel* autoSized(QWidget* frame, const QString& s, int left, int top, bool transparent) {
  // The label first spans the frame less `left` twips on each side: frame->width() * 15 turns
  // pixels back to twips, so a 205-pixel frame with left 165 gives 3075 - 330 = 2745 twips, 183
  // pixels wide and 375 / 15 = 25 high.
  QLabel* l = text(frame, s, twips(left, top, frame->width() * 15 - 2 * left, 375), transparent);
  // It then shrinks to the text's advance in the font text() gave it, plus 2 pixels, keeping its
  // height; this measures that font, so it must follow the call above.
  l->resize(l->fontMetrics().horizontalAdvance(s) + 2, l->height());
  return l;
}

// Group boxes take an 8-point design font for their titles; the labels placed inside them are
// positioned in twips relative to the box.
QGroupBox* frame(QWidget* parent, const QString& title, QRect place) {
  auto* g = new QGroupBox(title, parent);
  g->setGeometry(place);
  fitFont(g, designFont(8));
  return g;
}

// The keys page is 6915 / 15 = 461 by 5520 / 15 = 368 pixels, the size the dialog takes while the
// keys are shown.
const QSize kKeysSize(6915 / 15, 5520 / 15);

// The guide's widths to try, narrowest first: the narrowest whose text
// fits the screen's height is taken.
constexpr int kGuideWidths[] = {600, 680, 760, 840, 920};

// The name of the steering picture in the guide's document.
const char* const kSteeringPicture = "roadmind:steering";

// How a lesson works, the two styles, Forget, undo, the panel and the test
// drive, and a way to teach a new road in three lessons: one screen.
const char* const kGuide = R"(
<h3>How the network learns</h3>
<p>The car sees the square of road just ahead of it (the panel's <i>What Enter teaches</i>).
<b>The steering rule:</b> each press of <b>Left</b> or <b>Right</b> makes the correction 5&deg;
larger that way and turns the car by the new correction, so three presses of Right give
corrections 5, 10 and 15 and turn the car 5 + 10 + 15 = 30&deg;; <b>Enter</b> then keeps that
view with the correction (15&deg;) as a lesson, and the car adds the correction to its heading at
every step where it meets the view again. The faint car on the road shows where the next step
goes with the lesson Enter would teach.</p>
<p align="center"><img src="roadmind:steering"></p>
<p>When the network drives (<b>Space</b> for one step, <b>/</b> to run, <b>Esc</b> to stop) it
compares each new view with its lessons and turns the car by the correction of the one that
matches. <b>0</b> clears the correction, so that the next lesson teaches <i>straight on</i>.
The first lesson of an empty network always teaches straight on.</p>
<p><b>Trainee</b> answers only when a view lies inside some neuron's field: an unfamiliar view
stops the car and shows ??, the moment to teach it. <b>Expert</b> always takes the nearest
neuron, so it drives on and may guess; the panel says how far the nearest lesson is. The first
lessons of an empty network take the <b>Largest field</b>, so they know nearly every view; a
smaller Largest field leaves unfamiliar views unknown.</p>
<p><b>Forget</b> empties the network. <b>Edit &rarr; Undo</b> (Ctrl+Z) takes back a lesson,
Forget, a load, a painted stroke, a car drag or a background change; Redo (Ctrl+Y) gives it
again. <b>Backspace</b> backs the car up one step, so you can teach the view where a run went
wrong. Drag the car with the left mouse button; paint road with the right one.</p>
<p><b>The network panel</b> shows the view, the neuron that matches best, the answer and how sure
it is, and the nearest neurons with their distance against their field. <b>The lesson list</b>
(View menu) shows every lesson: choose one to put the car where it was taught. <b>The progress
chart</b> shows laps, unknown views and steps off the road against the lessons given, and
<b>Drive &rarr; Test Drive</b> lets the network drive every shipped road.</p>
<h3>A new road in three lessons</h3>
<ol>
<li>Choose <b>Expert</b>. Put the car on a straight, pointing along the road, and press
<b>Enter</b>: straight on.</li>
<li>Run with <b>/</b>. When the car leaves the road in a bend, stop it with <b>Esc</b> and press
<b>Backspace</b> until it stands where the bend begins (ten presses or so; steps stuck at the
picture's edge are passed at once). Press the arrow of the bend once or twice, 5&deg; to 15&deg;
per step for most bends: not until the car points along the road, since every press turns it by
the whole correction, and the faint car shows where the next step goes. Press <b>Enter</b>.</li>
<li>Run again, and where it leaves the road next, do the same. Most roads then go round;
where one still goes wrong, teach that place the same way.</li>
</ol>
)";

// The steering rule as a picture: the car after one, two and three
// presses of Right, and where the next step takes it once Enter has taught
// the correction.
QImage steeringPicture(const QString& carFolder) {
  // Each frame's heading is the running total of the corrections, 0, 5, 15, 30 and 45, and picks
  // the car image of that heading from carFolder; only the last frame, the step after Enter, is
  // marked as a ghost.
  const struct {
    int heading;
    const char *key, *result;
    bool ghost;
  } frames[] = {{0, "before", "heading 0°", false},
                {5, "Right", "correction 5: 5°", false},
                {15, "Right", "correction 10: 15°", false},
                {30, "Right", "correction 15: 30°", false},
                {45, "Enter, a step", "+15: 45°", true}};
  constexpr int kFrame = 110, kCar = 41;
  // Five frames of 110 pixels side by side make a 550 by 84 picture: the car centred at height 24,
  // the key's text at 48 and the result at 64, each text row 16 high.
  QImage picture(kFrame * 5, 84, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(designFont(8));
  for (int i = 0; i < 5; ++i) {
    const QPointF centre(i * kFrame + kFrame / 2.0, 24);
    const QPixmap car(carFolder + QString("/car%1.gif").arg(frames[i].heading));
    p.setOpacity(frames[i].ghost ? 0.45 : 1.0);
    p.drawPixmap(QRectF(centre.x() - kCar / 2.0, centre.y() - kCar / 2.0, kCar, kCar), car, car.rect());
    // Opacity goes back to full before the labels are drawn, so only the ghost car is faint.
    p.setOpacity(1.0);
    p.setPen(Qt::black);
    p.drawText(QRectF(i * kFrame, 48, kFrame, 16), Qt::AlignCenter, frames[i].key);
    p.drawText(QRectF(i * kFrame, 64, kFrame, 16), Qt::AlignCenter, frames[i].result);
    // A short dashed mark on each border between frames, at the car's height, from 8 pixels left
    // to 8 pixels right of it; the first frame has no border on its left.
    if (i > 0) {
      p.setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
      p.drawLine(QPointF(i * kFrame - 8, 24), QPointF(i * kFrame + 8, 24));
    }
  }
  return picture;
}

}  // namespace

// The dialog starts at its designed place; fitOnScreen later moves it only as far as the screen
// needs.
HelpWindow::HelpWindow(QWidget* owner, const QString& pictureFolder) : QDialog(owner) {
  setObjectName("frmHelp");
  setWindowTitle("Help");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setStyleSheet("QDialog { background-color: white; }");
  move(kDesignedPlace);

  // The keys, as designed, on the first screen.
  auto* page = keys_ = new QWidget(this);
  page->setGeometry(QRect(QPoint(0, 0), kKeysSize));

  text(page, "To draw the road, move the mouse with the right button down ", twips(105, 120, 6495, 375));
  text(page, "To change color of the road, Shift + right button down ", twips(105, 495, 6495, 375));

  QGroupBox* steering = frame(page, "Steering", twips(105, 1035, 3075, 1515));
  autoSized(steering, "LEFT and RIGHT arrows", 165, 480, true);
  text(steering, "ENTER to learn the move", twips(165, 1050, 2850, 375));

  // The racing picture is stretched to its place, 2415 / 15 = 161 by 1695 / 15 = 113 pixels.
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
  // This style replaces the yellow that text() set with orange and the palette's highlighted-text
  // colour, after the font was refitted at 18 points.
  start->setStyleSheet("background-color: rgb(255, 128, 0); color: palette(highlighted-text);");

  auto* more = new QPushButton("How Roadmind learns >", page);
  more->setObjectName("CmdGuide");
  // Pinned to the right of the keys page: 461 - 190 = 271 from the left, so its right edge at 453
  // leaves 8 pixels, and 336 + 26 = 362 stays inside the 368-pixel height.
  more->setGeometry(QRect(kKeysSize.width() - 190, 336, 182, 26));
  fitFont(more, designFont(9));
  connect(more, &QPushButton::clicked, this, &HelpWindow::showGuide);

  // The guide in words on the second.
  guide_ = new QWidget(this);
  guide_->setGeometry(QRect(QPoint(0, 0), kKeysSize));  // sized when shown
  auto* column = new QVBoxLayout(guide_);
  guideText_ = new QTextBrowser(guide_);
  guideText_->setObjectName("Guide");
  guideText_->setFont(designFont(10));
  // The picture is added to the document under the name the guide's img tag uses, so that tag
  // resolves to this image.
  guideText_->document()->addResource(QTextDocument::ImageResource, QUrl(kSteeringPicture),
                                      steeringPicture(pictureFolder));
  guideText_->setHtml(kGuide);
  column->addWidget(guideText_);
  auto* back = new QPushButton("< Keys", guide_);
  back->setObjectName("CmdKeys");
  connect(back, &QPushButton::clicked, this, &HelpWindow::showKeys);
  column->addWidget(back, 0, Qt::AlignLeft);
  // Called only after both pages exist, since showKeys touches both and fixes the dialog's size;
  // the dialog therefore opens on the keys.
  showKeys();

  // Escape closes the window, wherever the focus is in it.
  connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QDialog::close);
}

// The keys page keeps its designed size; the dialog is fixed to that size, bounded by the screen's
// room.
void HelpWindow::showKeys() {
  guide_->hide();
  keys_->show();
  fitOnScreen(kKeysSize);
}

// The guide's size is measured again on every call, so it follows the screen the dialog is on at
// that moment.
void HelpWindow::showGuide() {
  keys_->hide();
  guide_->show();
  fitOnScreen(guideSize());
}

QSize HelpWindow::guideSize() const {
  const QRect room = screenRoom();
  // Room around the text: the layout's margins, the button and the frame of
  // the text browser.
  const QMargins m = guide_->layout()->contentsMargins();
  // Width around the text: the layout's side margins, the browser's frame on both sides, 4 more on
  // each side and the width of a vertical scroll bar.
  const int aroundWidth =
      m.left() + m.right() + 2 * guideText_->frameWidth() + 2 * 4 + guideText_->verticalScrollBar()->sizeHint().width();
  // Height around the text: the layout's top and bottom margins, its spacing, the back button's
  // height, and the frame and 4 more at top and bottom.
  const int aroundHeight = m.top() + m.bottom() + guide_->layout()->spacing() +
                           guide_->findChild<QPushButton*>("CmdKeys")->sizeHint().height() +
                           2 * guideText_->frameWidth() + 2 * 4;
  QSize best;
  for (int width : kGuideWidths) {
    // A width wider than the room is skipped only once one has been measured, so 600 is measured
    // even on a narrower screen; if no width fits the height, best keeps the widest one tried.
    if (width > room.width() && !best.isEmpty()) break;
    // Measured on a clone owned by the unique_ptr, so setting its text width leaves the shown
    // document's layout alone.
    std::unique_ptr<QTextDocument> text(guideText_->document()->clone());
    text->setTextWidth(width - aroundWidth);
    // Example: at width 760 with aroundWidth 50 the text is laid out 710 wide; a document 612.3
    // high with aroundHeight 60 gives 613 + 60 = 673, taken if the room is at least 673 high.
    best = QSize(width, static_cast<int>(std::ceil(text->size().height())) + aroundHeight);
    if (best.height() <= room.height()) break;
  }
  // Bounded last, so when even the chosen size is too large it is cut to the room and the browser
  // scrolls its text.
  return best.boundedTo(room.size());
}

QRect HelpWindow::screenRoom() const {
  const QScreen* s = screen();
  // Without a screen the room is 32768 square, so no bound takes effect.
  if (s == nullptr) return QRect(0, 0, 1 << 15, 1 << 15);
  // Before the window is shown its frame is unknown: leave room for a
  // usual one.
  const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(16, 48);
  const QRect available = s->availableGeometry();
  // The room keeps the available area's top left and is smaller by the frame, so a window of this
  // inner size fits the available area with its frame.
  return QRect(available.topLeft(), available.size() - frame);
}

void HelpWindow::fitOnScreen(QSize size) {
  // The size is bounded and fixed first; the position below is then worked out from that bounded
  // size plus the frame.
  const QRect room = screenRoom();
  size = size.boundedTo(room.size());
  setFixedSize(size);
  // guide_ is resized even while the keys are shown; the keys page keeps its own size.
  guide_->resize(size);
  // The whole window on the screen, as near its designed place as it goes.
  const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(16, 48);
  const QSize outer = size + frame;
  const QRect available = screen() != nullptr ? screen()->availableGeometry() : room;
  // A shown window is kept where it is, clamped; one not yet shown starts from kDesignedPlace.
  const QPoint at = isVisible() ? pos() : kDesignedPlace;
  // QRect::right() is left + width - 1, hence the + 1, and std::max keeps each upper bound at or
  // above the lower, as std::clamp requires: with available 0 to 1919 and an outer width of 477
  // the bound is 1920 - 477 = 1443, so the designed x of 223 stays.
  move(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width())),
       std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height())));
}

// isVisibleTo(this) asks whether the guide page would show along with the dialog, so it answers
// correctly before the dialog itself is shown.
bool HelpWindow::guideShown() const { return guide_->isVisibleTo(this); }

// Plain text of the document: tags are dropped and entities come out as their characters, so
// searches use the text as read.
QString HelpWindow::guideText() const { return guideText_->toPlainText(); }

}  // namespace roadmind
