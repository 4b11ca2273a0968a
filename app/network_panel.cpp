/*
 * Builds the network dock: a fixed-width scrolling column with two 16 x 16 pictures, an answer
 * arrow, wrapped texts, a row of bars for each firing neuron and a bar chart of neurons per
 * category. showReading fills the view, answer and best-match parts from a PanelReading,
 * showHoldings fills the chart and its summary, and showLesson fills the lesson text. None of
 * these reads the network. Each small private widget keeps the last values it was given and
 * repaints from them. The accessors at the end return those same values, so tests can check what
 * is on screen.
 */
#include "app/network_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "app/fitted_text.h"

namespace roadmind {

namespace {

// The side of each picture in pixels. Each of the 16 components across becomes a 10 x 10 square
// (160 / 16).
constexpr int kPicture = 160;  // 10 screen pixels a component

const char* const kViewAhead = "the view ahead, heading up";
const char* const kViewEarlier = "the last step's view, from before the car moved or turned";
// Two pictures side by side plus 24 pixels, which covers the 8-pixel grid spacing and the 8-pixel
// left and right margins set in the constructor.
constexpr int kContentWidth = 2 * kPicture + 24;

QFont panelFont(bool bold = false) { return designFont(8, bold); }

// The layout gives a title the room its text asks for.
QLabel* title(QWidget* parent, const char* text) {
  auto* l = new QLabel(text, parent);
  l->setFont(panelFont(true));
  return l;
}

QString words(const std::string& s) { return QString::fromStdString(s); }

// For example, plural(1, "neuron", "neurons") gives "1 neuron" and plural(3, ...) gives "3
// neurons". Zero takes the plural form.
QString plural(int n, const char* one, const char* many) { return QString("%1 %2").arg(n).arg(n == 1 ? one : many); }

// "right 15°", "straight", "left 5°": a turn in a table's narrow column.
QString shortTurn(uint16_t category) {
  // signedTurn gives -179 to 180, with negative meaning left. A category that folds to -15 prints
  // "left 15°".
  const int t = signedTurn(category);
  if (t == 0) return "straight";
  return QString("%1 %2°").arg(t < 0 ? "left" : "right").arg(std::abs(t));
}

}  // namespace

// Below 192, red and blue rise with v while green falls from 255 toward 192. For example, v = 96
// gives (96, 224, 96), since 63 * 96 / 192 truncates to 31. Values of 255 and above clamp to
// white.
QRgb componentColour(uint16_t v) {
  // Grass (green, blue 0) at 0, road (grey 192) at 192, lighter greys above.
  if (v >= 192) {
    const int g = std::min<int>(v, 255);
    return qRgb(g, g, g);
  }
  return qRgb(v, 255 - (255 - 192) * v / 192, v);
}

QColor turnColour(Turn turn) {
  switch (turn) {
    case Turn::Left: return QColor(40, 90, 255);
    case Turn::Straight: return QColor(255, 200, 0);
    case Turn::Right: return QColor(230, 40, 40);
  }
  // Reached only if turn holds a value outside the three named cases, because the switch has no
  // default.
  return Qt::black;
}

// 256 components as the 16 x 16 picture they are, heading up, each a
// sharp square.
class VectorPicture : public QWidget {
 public:
  // The image keeps one pixel per component, and the fixed 160-pixel widget stretches it when
  // painting.
  explicit VectorPicture(QWidget* parent) : QWidget(parent), image_(16, 16, QImage::Format_RGB32) {
    setFixedSize(kPicture, kPicture);
    image_.fill(Qt::black);
  }
  void show(const View& v) {
    // Component i goes to column i % 16 and row i / 16, so the index runs along rows from the top.
    // For example, component 17 lands at column 1, row 1.
    for (int i = 0; i < 256; ++i) image_.setPixel(i % 16, i / 16, componentColour(v[i]));
    update();
  }
  void clear() {
    image_.fill(Qt::black);
    update();
  }
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Smoothing is off, so each stretched pixel stays a sharp square instead of blending with its
    // neighbours.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(rect(), image_);
  }

 private:
  QImage image_;
};

// A text that wraps within its width, over at least `lines` lines, and
// over as many as it needs when it `grows`.
class PanelText : public QWidget {
 public:
  // The starting height is `lines` line spacings plus 2 pixels. A text with 0 lines, such as
  // fieldNote_, is 2 pixels tall until a growing fit gives it room.
  PanelText(QWidget* parent, int lines, bool bold = false, bool grows = false)
      : QWidget(parent), lines_(lines), grows_(grows) {
    setFont(panelFont(bold));
    setFixedHeight(lines * fontMetrics().lineSpacing() + 2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void setText(const QString& t) {
    text_ = t;
    // The tooltip carries the whole text, which matters when a fixed-height text cuts it off.
    setToolTip(t);
    fit();
    update();
  }
  const QString& text() const { return text_; }
  // The height the text takes at the present width.
  int textHeight() const { return fontMetrics().boundingRect(QRect(0, 0, width(), 1 << 20), kFlags, text_).height(); }

 protected:
  // Wrapping depends on width, so a resize refits the height: a narrower widget needs more lines.
  void resizeEvent(QResizeEvent*) override { fit(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawText(rect(), kFlags, text_);
  }

 private:
  static constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
  void fit() {
    if (!grows_) return;
    // The height never drops below `lines_` lines. For example, lesson_ stays three lines tall
    // even when it only says "none yet".
    setFixedHeight(std::max(lines_ * fontMetrics().lineSpacing(), textHeight()) + 2);
  }
  QString text_;
  int lines_;
  bool grows_;
};

// The answer as an arrow turned by the steering angle, "??" when the view
// is unknown.
class AnswerArrow : public QWidget {
 public:
  explicit AnswerArrow(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }
  void set(const PanelReading& r) {
    // An empty firing list means the view is unknown. Otherwise the first, nearest neuron's
    // category sets the arrow's angle.
    known_ = !r.firing.empty();
    category_ = known_ ? r.firing.front().category : 0;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
    if (!known_) {
      p.setPen(QColor(128, 128, 255));
      p.setFont(designFont(14, true));
      p.drawText(rect(), Qt::AlignCenter, "??");
      return;
    }
    p.translate(width() / 2.0, height() / 2.0);
    // Qt's y axis points down, so a positive (right) turn rotates the arrow clockwise. For
    // example, 15 tilts it 15° to the right.
    p.rotate(signedTurn(category_));
    QPainterPath arrow;
    // The arrow is drawn pointing up, from y -18 to y 16 around the widget's centre, which fits
    // inside the 44-pixel circle.
    arrow.moveTo(0, -18);
    arrow.lineTo(10, -4);
    arrow.lineTo(4, -4);
    arrow.lineTo(4, 16);
    arrow.lineTo(-4, 16);
    arrow.lineTo(-4, -4);
    arrow.lineTo(-10, -4);
    arrow.closeSubpath();
    p.setBrush(turnColour(turnOf(category_)));
    p.drawPath(arrow);
  }

 private:
  bool known_ = false;
  uint16_t category_ = 0;
};

// One row a firing neuron: its number, its turn, its distance against its
// influence field as a bar, and a mark when it is degenerate.
class FiringBars : public QWidget {
 public:
  explicit FiringBars(QWidget* parent) : QWidget(parent) {
    setFont(panelFont());
    // The height is fixed at kFiringShown rows, so the panel does not jump when the list gets
    // shorter or longer.
    setFixedHeight(kFiringShown * row() + 2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void set(const std::vector<FiringNeuron>& f) {
    firing_ = f;
    update();
  }
  const std::vector<FiringNeuron>& firing() const { return firing_; }
  QString toolTipAt(int rowIndex) const {
    // Rows outside the list return an empty string, and event hides the tooltip for that.
    if (rowIndex < 0 || rowIndex >= static_cast<int>(firing_.size())) return {};
    const FiringNeuron& f = firing_[rowIndex];
    QString t = words(neuronName(f.index, f.category)) +
                QString(": this view is %1 away, its field reaches %2").arg(f.distance).arg(f.field);
    // A distance equal to the field counts as outside, the same strict test the bar colour uses.
    t += f.distance < f.field ? " (inside)" : " (outside)";
    if (f.degenerate()) t += "; degenerate";
    return t;
  }

 protected:
  int row() const { return fontMetrics().height() + 2; }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(e);
      // The row comes from y divided by the row height. For example, with rows 14 pixels high, y =
      // 30 gives row 2. Returning true keeps QWidget from showing its own tooltip.
      const QString t = toolTipAt(help->pos().y() / row());
      if (t.isEmpty()) QToolTip::hideText();
      else QToolTip::showText(help->globalPos(), t, this);
      return true;
    }
    return QWidget::event(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int h = row();
    // The number sits in columns 0 to 40 and the turn in 40 to 110. The bar runs from 110 to 24
    // pixels short of the right edge, which leaves room for the "D" mark.
    const int barLeft = 110, barRight = width() - 24;
    if (firing_.empty()) {
      p.drawText(QRect(0, 0, width(), h), Qt::AlignLeft | Qt::AlignVCenter, "no neuron fires");
      return;
    }
    for (size_t i = 0; i < firing_.size(); ++i) {
      const FiringNeuron& f = firing_[i];
      const QRect line(0, static_cast<int>(i) * h, width(), h);
      p.setPen(palette().color(QPalette::WindowText));
      p.drawText(line.adjusted(0, 0, -(width() - 40), 0), Qt::AlignLeft | Qt::AlignVCenter,
                 QString("#%1").arg(f.index));
      p.drawText(QRect(40, line.top(), 70, h), Qt::AlignLeft | Qt::AlignVCenter, shortTurn(f.category));
      // The bar is the field; its filled part the distance, which lies
      // inside the field unless every neuron fires (Expert).
      const QRect bar(barLeft, line.top() + 3, barRight - barLeft, h - 6);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(220, 220, 220));
      p.drawRect(bar);
      // share is distance / field, capped at 1. For example, distance 300 in field 1200 fills a
      // quarter in the turn's colour. A zero field fills the whole bar in grey.
      const double share = f.field == 0 ? 1.0 : std::min(1.0, double(f.distance) / f.field);
      p.setBrush(f.field != 0 && f.distance < f.field ? turnColour(turnOf(f.category)) : QColor(120, 120, 120));
      p.drawRect(QRectF(bar.left(), bar.top(), bar.width() * share, bar.height()));
      if (f.degenerate()) {
        p.setPen(QColor(200, 0, 0));
        p.drawText(QRect(barRight + 4, line.top(), 20, h), Qt::AlignLeft | Qt::AlignVCenter, "D");
      }
    }
  }

 private:
  std::vector<FiringNeuron> firing_;
};

// Neurons per category: left turns, straight on, right turns, with the
// degenerate part of each bar darker.
class HoldingsChart : public QWidget {
 public:
  explicit HoldingsChart(QWidget* parent) : QWidget(parent) {
    setFont(panelFont());
    // 72 pixels plus one line. paintEvent takes one line above the bars for the counts and one
    // below for the group names, which leaves 72 minus one line for the bars.
    setFixedHeight(72 + fontMetrics().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void set(const NetworkHoldings& h) {
    holdings_ = h;
    update();
  }
  const NetworkHoldings& holdings() const { return holdings_; }
  QString toolTipAt(int bar) const {
    if (bar < 0 || bar >= static_cast<int>(holdings_.categories.size())) return {};
    const CategoryCount& c = holdings_.categories[bar];
    return words(turnName(c.category)) + ": " + plural(c.neurons, "neuron", "neurons") +
           (c.degenerate > 0 ? QString(", %1 degenerate").arg(c.degenerate) : QString());
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(e);
      const auto n = holdings_.categories.size();
      // The bar index comes from x * n / width. For example, with a width of 300 and 5 categories,
      // x = 130 gives bar 2. With no categories the index is -1, which toolTipAt rejects.
      const int bar = n == 0 ? -1 : static_cast<int>(help->pos().x() * static_cast<double>(n) / width());
      const QString t = toolTipAt(bar);
      if (t.isEmpty()) QToolTip::hideText();
      else QToolTip::showText(help->globalPos(), t, this);
      return true;
    }
    return QWidget::event(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int labels = fontMetrics().height();
    // Room above the bars for their counts.
    const QRect area(0, labels, width(), height() - 2 * labels);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    const auto& cats = holdings_.categories;
    if (cats.empty()) return;
    // most starts at 1 so the heights never divide by zero. The largest category fills the area's
    // height less 2 pixels.
    int most = 1;
    for (const CategoryCount& c : cats) most = std::max(most, c.neurons);
    const double slot = double(area.width()) / cats.size();
    const double barWidth = std::max(1.0, slot - 2);
    p.setPen(Qt::NoPen);
    for (size_t i = 0; i < cats.size(); ++i) {
      const CategoryCount& c = cats[i];
      // Each bar is centred in its slot with a 2-pixel gap, and is at least 1 pixel wide.
      const double x = i * slot + (slot - barWidth) / 2;
      // The light part runs from the top down to the dark degenerate part, which sits at the
      // bottom. For example, with an area 50 high, most = 10 and a category of 5 neurons, 2 of
      // them degenerate: full is 24, dark is 9.6, and the light part is 14.4.
      const double full = double(area.height() - 2) * c.neurons / most;
      const double dark = double(area.height() - 2) * c.degenerate / most;
      const QColor colour = turnColour(turnOf(c.category));
      p.setBrush(colour);
      p.drawRect(QRectF(x, area.bottom() - full, barWidth, full - dark));
      p.setBrush(colour.darker(250));
      p.drawRect(QRectF(x, area.bottom() - dark, barWidth, dark));
    }
    // The count over each bar.
    p.setPen(palette().color(QPalette::WindowText));
    for (size_t i = 0; i < cats.size(); ++i) {
      const double full = double(area.height() - 2) * cats[i].neurons / most;
      // The label box reaches 10 pixels past each side of the slot, so counts wider than a thin
      // bar are not clipped.
      const QRectF over(i * slot - 10, area.bottom() - full - labels, slot + 20, labels);
      p.drawText(over, Qt::AlignHCenter | Qt::AlignBottom, QString::number(cats[i].neurons));
    }
    p.setPen(Qt::NoPen);
    // Group names under the bars of each group.
    p.setPen(palette().color(QPalette::WindowText));
    const Turn groups[] = {Turn::Left, Turn::Straight, Turn::Right};
    const char* names[] = {"left", "straight", "right"};
    for (int g = 0; g < 3; ++g) {
      int first = -1, last = -1;
      // A group's name spans from its first bar to its last. This depends on the categories being
      // ordered by signed turn, as readHoldings sorts them, so that each group's bars sit
      // together.
      for (size_t i = 0; i < cats.size(); ++i)
        if (turnOf(cats[i].category) == groups[g]) {
          if (first < 0) first = static_cast<int>(i);
          last = static_cast<int>(i);
        }
      // A turn group with no category gets no name.
      if (first < 0) continue;
      const QRect under(static_cast<int>(first * slot), area.bottom() + 1,
                        std::max(static_cast<int>((last + 1 - first) * slot), 1), labels);
      p.drawText(under.adjusted(-20, 0, 20, 0), Qt::AlignHCenter | Qt::AlignTop, names[g]);
    }
  }

 private:
  NetworkHoldings holdings_;
};

NetworkPanel::NetworkPanel(QWidget* parent) : QDockWidget("Network", parent) {
  setObjectName("NetworkPanel");
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  // The content widget has no parent here; setWidget on the scroll area below takes it.
  auto* content = new QWidget;
  content->setFont(panelFont());
  // A fixed width gives the wrapped texts and the picture grid a known width to fit against.
  content->setFixedWidth(kContentWidth);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(8, 4, 8, 4);
  column->setSpacing(3);

  auto* pictures = new QGridLayout;
  pictures->setHorizontalSpacing(8);
  pictures->setVerticalSpacing(2);
  pictures->addWidget(title(content, "What Enter teaches"), 0, 0);
  pictures->addWidget(title(content, "What it remembers"), 0, 1);
  seen_ = new VectorPicture(content);
  remembered_ = new VectorPicture(content);
  pictures->addWidget(seen_, 1, 0);
  pictures->addWidget(remembered_, 1, 1);
  rememberedText_ = new PanelText(content, 2);
  pictures->addWidget(rememberedText_, 2, 1);
  // This text has 0 lines and grows, so an empty note takes 2 pixels and a note wraps across both
  // columns as tall as it needs.
  fieldNote_ = new PanelText(content, 0, false, true);
  fieldNote_->setObjectName("FieldNote");
  pictures->addWidget(fieldNote_, 3, 0, 1, 2);
  viewText_ = new PanelText(content, 2);
  // The caption starts with the "ahead" wording; showViewTakenEarlier swaps it.
  viewText_->setText(kViewAhead);
  pictures->addWidget(viewText_, 2, 0);
  column->addLayout(pictures);

  auto* answerRow = new QHBoxLayout;
  arrow_ = new AnswerArrow(content);
  answerRow->addWidget(arrow_);
  auto* answerTexts = new QVBoxLayout;
  answer_ = new PanelText(content, 1, true);
  state_ = new PanelText(content, 2);
  answerTexts->addWidget(answer_);
  answerTexts->addWidget(state_);
  answerRow->addLayout(answerTexts);
  column->addLayout(answerRow);

  firingTitle_ = title(content, "Firing neurons, nearest first");
  column->addWidget(firingTitle_);
  firing_ = new FiringBars(content);
  column->addWidget(firing_);
  legend_ = new PanelText(content, 2);
  legend_->setText(
      "Bar: the neuron's field; filled: how far this view is, coloured inside the field, "
      "grey outside; D: degenerate. Views: green is grass, grey is road.");
  column->addWidget(legend_);

  column->addWidget(title(content, "What the network holds"));
  chart_ = new HoldingsChart(content);
  column->addWidget(chart_);
  holdingsText_ = new PanelText(content, 1);
  column->addWidget(holdingsText_);

  column->addWidget(title(content, "Last lesson"));
  lesson_ = new PanelText(content, 3, false, true);
  lesson_->setText("none yet");
  column->addWidget(lesson_);
  column->addStretch(1);

  // Taller than the window leaves it, the panel scrolls.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidget(content);
  scroll->setWidgetResizable(true);
  // Width is the content plus the vertical scroll bar, so when that bar appears it neither covers
  // content nor forces horizontal scrolling.
  scroll->setFixedWidth(kContentWidth + scroll->verticalScrollBar()->sizeHint().width());
  setWidget(scroll);
  setFocusPolicy(Qt::NoFocus);
}

void NetworkPanel::showReading(const PanelReading& r) {
  // The seen picture, arrow, answer and state update even when no neuron answers. Only the
  // best-match parts below depend on the firing list.
  seen_->show(r.view);
  arrow_->set(r);
  answer_->setText(words(r.answerWords()));
  state_->setText(words(r.stateWords()));
  // In Expert every neuron answers: they are listed by distance, not as
  // firing.
  firingTitle_->setText(r.expert ? "Nearest neurons (Expert: every neuron answers)" : "Firing neurons, nearest first");
  firing_->set(r.firing);
  // With no neuron answering, the remembered picture turns black and the field note empties.
  // Returning here also avoids calling front() on the empty list.
  if (r.firing.empty()) {
    remembered_->clear();
    rememberedText_->setText("no neuron answers");
    fieldNote_->setText({});
    return;
  }
  // The prototype and firing.front() both describe the nearest neuron.
  remembered_->show(r.bestPrototype);
  const FiringNeuron& best = r.firing.front();
  // For example: "neuron 4 (turn left 15°)" followed by a new line and "distance 300, field 1200".
  // ", degenerate" goes after the name when that neuron is degenerate.
  rememberedText_->setText(words(neuronName(best.index, best.category)) +
                           QString("%1\ndistance %2, field %3")
                               .arg(best.degenerate() ? ", degenerate" : "")
                               .arg(best.distance)
                               .arg(best.field));
  const std::string note = fieldWords(best.field, r.largestField);
  // fieldWords returns an empty string for fields that are not wide, and then the note is cleared.
  fieldNote_->setText(note.empty() ? QString() : "Its field: " + words(note));
}

void NetworkPanel::showHoldings(const NetworkHoldings& h) {
  chart_->set(h);
  // For example: "12 neurons in 3 categories, 1 degenerate".
  holdingsText_->setText(plural(h.committed, "neuron", "neurons") + " in " +
                         plural(static_cast<int>(h.categories.size()), "category", "categories") +
                         QString(", %1 degenerate").arg(h.degenerate));
}

void NetworkPanel::showLesson(const QString& report) { lesson_->setText(report); }

void NetworkPanel::showViewTakenEarlier(bool earlier) { viewText_->setText(earlier ? kViewEarlier : kViewAhead); }

QString NetworkPanel::fieldNote() const { return fieldNote_->text(); }

QString NetworkPanel::viewCaption() const { return viewText_->text(); }

// True when the text's current height covers what its text needs at the present width.
bool NetworkPanel::lessonShownWhole() const { return lesson_->height() >= lesson_->textHeight(); }

const QImage& NetworkPanel::seenPicture() const { return seen_->image(); }
const QImage& NetworkPanel::rememberedPicture() const { return remembered_->image(); }
QString NetworkPanel::rememberedText() const { return rememberedText_->text(); }
QString NetworkPanel::answerText() const { return answer_->text(); }
QString NetworkPanel::stateText() const { return state_->text(); }
QString NetworkPanel::holdingsText() const { return holdingsText_->text(); }
QString NetworkPanel::lessonText() const { return lesson_->text(); }
QString NetworkPanel::firingTitle() const { return firingTitle_->text(); }
QString NetworkPanel::legendText() const { return legend_->text(); }
QString NetworkPanel::firingToolTip(int row) const { return firing_->toolTipAt(row); }
QString NetworkPanel::categoryToolTip(int bar) const { return chart_->toolTipAt(bar); }
const std::vector<FiringNeuron>& NetworkPanel::firing() const { return firing_->firing(); }
const NetworkHoldings& NetworkPanel::holdings() const { return chart_->holdings(); }

}  // namespace roadmind
