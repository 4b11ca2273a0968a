#include "app/fitted_text.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

namespace roadmind {

namespace {

constexpr double kSmallestPoints = 5;

// `font`, made smaller in half-point steps until `text` is at most `width`
// pixels wide and its lines at most `height` pixels high.
QFont fitted(QFont font, const QString& text, int width, int height = 1 << 20) {
  auto tooBig = [&] {
    const QFontMetrics m(font);
    return m.horizontalAdvance(text) > width || m.height() > height;
  };
  while (tooBig() && font.pointSizeF() > kSmallestPoints) font.setPointSizeF(font.pointSizeF() - 0.5);
  return font;
}

}  // namespace

QFont designFont(double points, bool bold) {
  QFont f;
  // Liberation Sans has the widths the places were designed for; elsewhere
  // the platform's sans-serif type stands in.
  if (QFontDatabase::hasFamily("Liberation Sans")) f.setFamily("Liberation Sans");
  else f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

void fitFont(QLabel* label, const QFont& font) {
  const QRect room = label->contentsRect();
  label->setFont(
      fitted(font, label->text(), room.width() - 2 * label->margin() - std::max(label->indent(), 0), room.height()));
}

void fitFont(QAbstractButton* button, const QFont& font) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<QRadioButton*>(button) != nullptr) contents = QStyle::SE_RadioButtonContents;
  if (qobject_cast<QCheckBox*>(button) != nullptr) contents = QStyle::SE_CheckBoxContents;
  int room = button->style()->subElementRect(contents, &option, button).width();
  if (contents == QStyle::SE_PushButtonContents)
    room -= 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
  button->setFont(fitted(font, button->text(), room));
}

void fitFont(QGroupBox* frame, const QFont& font) {
  // The title sits inside the frame's corners.
  const int room = frame->width() - 4 * frame->style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, frame);
  frame->setFont(fitted(font, frame->title(), room));
}

}  // namespace roadmind
