/*
 * Builds the "Neuron Contents" window and shows one neuron at a time, read through NX_ReadNeuron.
 * Widgets are laid out from twip coordinates divided by 15 into pixels. The scroll bar picks the
 * neuron: updatePanel ranges it over the committed neurons and jumps to the last one, showNeuronAt
 * moves it from the program, and quiet_ makes sure only moves made by the person emit
 * neuronChosen. showNeuron draws the components as bars and as a 16 x 16 grey block picture, and
 * fills in the category, caption, car picture, influence field and degenerate mark.
 */
#include "app/neuron_viewer.h"

#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <algorithm>
#include <cmath>

#include "app/fitted_text.h"
#include "app/network_panel_model.h"

namespace roadmind {

namespace {

// twips(2715, 90, 1455, 285) gives QRect(181, 6, 97, 19); integer division drops remainders.
QRect twips(int left, int top, int width, int height) { return QRect(left / 15, top / 15, width / 15, height / 15); }

// A label that ends where the box it names begins (at `boxLeft` twips), so
// that the box never covers its text.
QLabel* label(QWidget* parent, const char* text, QRect place, int boxLeft = 1 << 20) {
  auto* l = new QLabel(text, parent);
  // The default boxLeft lies far off, so the right edge stays. "Neuron #" at twips(360, 360, 825,
  // 240) spans pixels 24 to 78 and is clipped to 70 by its box at 1065 / 15 = 71.
  place.setRight(std::min(place.right(), boxLeft / 15 - 1));
  l->setGeometry(place);
  fitFont(l, designFont(8));
  return l;
}

QLineEdit* textBox(QWidget* parent, QRect place, const QString& text = {}) {
  auto* t = new QLineEdit(text, parent);
  t->setGeometry(place);
  t->setFrame(false);
  t->setReadOnly(true);
  return t;
}

}  // namespace

PictureArea::PictureArea(QWidget* parent, QSize size) : QWidget(parent) { setPictureSize(size); }

void PictureArea::setPictureSize(QSize size) {
  // A new size replaces the picture with a black one, so anything drawn before is lost.
  picture_ = QImage(size, QImage::Format_RGB32);
  picture_.fill(Qt::black);
  resize(size);
  update();
}

void PictureArea::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, picture_);
}

NeuronViewer::NeuronViewer(OculonBinding& oculon) : QWidget(nullptr), oculon_(oculon) {
  setObjectName("frmViewNeurons");
  setWindowTitle("Neuron Contents");
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(363, 301);

  label(this, "Committed neurons", twips(2715, 90, 1455, 285));
  committed_ = textBox(this, twips(4185, 90, 705, 300));
  label(this, "Neuron #", twips(360, 360, 825, 240), 1065);
  neuronId_ = textBox(this, twips(1065, 360, 585, 300), "0");
  scroll_ = new QScrollBar(Qt::Horizontal, this);
  scroll_->setGeometry(twips(360, 720, 3180, 150));
  scroll_->setMinimum(0);
  scroll_->setValue(0);
  // Every value change updates the number and the picture; neuronChosen is emitted only when
  // quiet_ is off.
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) {
    neuronId_->setText(QString::number(v));
    showNeuron(static_cast<int16_t>(v));
    if (!quiet_) emit neuronChosen(v);
  });
  label(this, "Vector", twips(360, 2040, 960, 210));
  plot_ = new PictureArea(this, QSize(4575 / 15, 1215 / 15));
  plot_->move(360 / 15, 2400 / 15);
  blocks_ = new PictureArea(this, QSize(1005 / 15, 975 / 15));
  blocks_->move(1440 / 15, 1200 / 15);
  label(this, "Category", twips(3000, 1200, 1140, 195), 3720);
  category_ = textBox(this, twips(3720, 1200, 660, 285));
  categoryPicture_ = new QLabel(this);
  categoryPicture_->setScaledContents(true);
  categoryPicture_->setGeometry(twips(3840, 1560, 480, 480));
  // Below the car picture, right of the block picture.
  caption_ = new QLabel(this);
  caption_->setObjectName("CategoryCaption");
  caption_->setGeometry(176, 140, 184, 16);
  caption_->setFont(designFont(8));
  label(this, "Influence Field", twips(480, 3720, 1140, 195));
  field_ = textBox(this, twips(1680, 3720, 1140, 285));
  degenerate_ = new QCheckBox("Degenerated", this);
  degenerate_->setGeometry(twips(3480, 3720, 1260, 270));
  // Together with NoFocus, the box can be neither clicked nor toggled from the keyboard.
  degenerate_->setAttribute(Qt::WA_TransparentForMouseEvents);  // display only
  degenerate_->setFocusPolicy(Qt::NoFocus);
  fitFont(degenerate_, designFont(8));

  connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QWidget::close);
}

void NeuronViewer::open(const QVector<QPixmap>& carPictures) {
  pictures_ = carPictures;
  updatePanel();
  show();
}

void NeuronViewer::updatePanel() {
  const int count = oculon_.NX_Read(REG_COMMITTED);
  committed_->setText(QString::number(count));
  if (count == 0) {
    scroll_->setEnabled(false);
    return;
  }
  scroll_->setEnabled(true);
  // quiet_ holds back neuronChosen for this move made by the program.
  quiet_ = true;
  scroll_->setMaximum(count - 1);
  scroll_->setValue(count - 1);
  quiet_ = false;
  // Set explicitly because setValue emits nothing when the value is already count - 1.
  neuronId_->setText(QString::number(scroll_->value()));
  showNeuron(static_cast<int16_t>(scroll_->value()));
}

void NeuronViewer::showNeuronAt(int index) {
  // Ignores indexes outside the scroll range, and any call while the network is empty.
  if (index < 0 || index > scroll_->maximum() || !scroll_->isEnabled()) return;
  quiet_ = true;
  scroll_->setValue(index);
  quiet_ = false;
  neuronId_->setText(QString::number(index));
  showNeuron(static_cast<int16_t>(index));
}

void NeuronViewer::showNeuron(int16_t index) {
  if (index < 0) return;
  NeuronRecord r{};
  oculon_.NX_ReadNeuron(static_cast<uint16_t>(index), &r.context);

  // Bars on a 256 x 256 plot, y up from the bottom.
  QImage& plot = plot_->picture();
  QPainter bars(&plot);
  // The flip and shift map plot y 0 to the bottom edge and 256 to the top.
  bars.scale(plot.width() / 256.0, -plot.height() / 256.0);
  bars.translate(0, -256);
  for (int i = 0; i < 256; ++i) {
    const int v = r.components[i];
    bars.fillRect(QRectF(i, 0, 1, v), QColor(255, 255, 0));
    // Each column is yellow up to its value and black above it, which covers a taller bar left by
    // the previous neuron.
    bars.fillRect(QRectF(i, v + 1, 1, 256 - (v + 1)), Qt::black);
  }
  bars.end();
  plot_->update();

  // Resetting the size clears the block picture to black at 64 x 64.
  blocks_->setPictureSize(QSize(64, 64));
  QImage& block = blocks_->picture();
  for (int j = 0; j < 16; ++j)
    for (int k = 0; k < 16; ++k) {
      // Component 16 * j + k fills the 4 x 4 square at row j, column k, clamped to 255 as a grey
      // level.
      const int v = std::min<int>(r.components[16 * j + k], 255);
      for (int y = 4 * j; y <= 4 * j + 3; ++y)
        for (int x = 4 * k; x <= 4 * k + 3; ++x) block.setPixel(x, y, qRgb(v, v, v));
    }
  blocks_->update();

  degenerate_->setChecked((r.category & CATEGORY_DEGENERATE) != 0);
  // The degenerate bit is masked off before the category is shown and turned into a picture.
  const int c = r.category & CATEGORY_MASK;
  category_->setText(QString::number(c));
  caption_->setText(QString::fromStdString(roadmind::categoryCaption(static_cast<uint16_t>(c))));
  // The car turned by the category's angle; 360 is the picture of 0.
  const int p = static_cast<int>(std::nearbyint(c / 5.0)) % 72;
  pictureIndex_ = p + 1;
  // When the list has no picture p, the label keeps whatever picture it had.
  if (p < pictures_.size()) categoryPicture_->setPixmap(pictures_[p]);
  // Shown as signed, so 0x8000 reads -32768.
  field_->setText(QString::number(static_cast<int16_t>(r.influenceField)));
}

}  // namespace roadmind
