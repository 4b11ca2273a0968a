// Every text fits: with the type actually in use, no label, caption or frame
// title of the main window, the help window or the neuron viewer is cut,
// and no control covers a label's text.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QStyle>

#include "app/window_test_support.h"

namespace roadmind {
namespace {

// Later siblings are drawn over earlier ones.
bool coveredBySibling(const QWidget* w, const QRect& area) {
  // A parent's children list is its stacking order, so only siblings after w are checked. The area
  // must be in the parent's coordinates.
  const QObjectList& siblings = w->parentWidget()->children();
  for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
    const auto* s = qobject_cast<const QWidget*>(siblings[i]);
    // Hidden siblings and non-widget children are ignored.
    if (s != nullptr && s->isVisibleTo(w->parentWidget()) && s->geometry().intersects(area)) return true;
  }
  return false;
}

// Measures each label's text as a single line in its current font against its contents rectangle,
// then checks nothing drawn later overlaps where the text lands.
void expectTextsFit(QWidget* top) {
  for (const QLabel* l : top->findChildren<QLabel*>()) {
    if (l->text().isEmpty()) continue;
    const std::string text = l->text().toStdString();
    const QFontMetrics m = l->fontMetrics();
    const QRect box = l->contentsRect();
    const QSize size(m.horizontalAdvance(l->text()), m.height());
    EXPECT_LE(size.width(), box.width()) << "\"" << text << "\" in " << l->font().family().toStdString() << " "
                                         << l->font().pointSizeF();
    EXPECT_LE(size.height(), box.height()) << "\"" << text << "\"";
    // Places the text-sized box inside the contents rectangle by the label's alignment, clipped to
    // the box, to find where the text is actually painted.
    const QRect drawn = QStyle::alignedRect(Qt::LeftToRight, l->alignment(), size.boundedTo(box.size()), box);
    // The label's position moves the rectangle into parent coordinates, where sibling geometries
    // are compared.
    EXPECT_FALSE(coveredBySibling(l, drawn.translated(l->pos()))) << "\"" << text << "\" is covered";
  }
  for (const QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
    if (b->text().isEmpty()) continue;
    const QStyle* st = b->style();
    // Push buttons allow a style margin on each side; radio buttons and check boxes instead allow
    // their indicator plus label spacing.
    int around = 2 * st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
    if (qobject_cast<const QRadioButton*>(b) != nullptr)
      around = st->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
               st->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
    if (qobject_cast<const QCheckBox*>(b) != nullptr)
      around = st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
               st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
    EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + around, b->width()) << b->text().toStdString();
  }
  for (const QGroupBox* g : top->findChildren<QGroupBox*>())
    EXPECT_LE(g->fontMetrics().horizontalAdvance(g->title()), g->width() - 16) << g->title().toStdString();
}

TEST_F(WindowTest, EveryTextFitsItsControl) {
  {
    SCOPED_TRACE("main window");
    expectTextsFit(window.get());
  }
  {
    SCOPED_TRACE("help window");
    expectTextsFit(window->help());
  }
  // The viewer is created here, so it can be checked after the two other windows.
  window->viewKnowledge();
  SCOPED_TRACE("neuron viewer");
  expectTextsFit(window->viewer());
}

TEST_F(WindowTest, TextsKeepTheirDesignedPlaces) {
  const std::pair<const char*, QRect> places[] = {
      {"Heading", QRect(36, 143, 43, 18)},
      {"Correction", QRect(30, 166, 49, 17)},
      {"Close this window to start driving !!!", QRect(7, 297, 447, 32)},
      {"To draw the road, move the mouse with the right button down ", QRect(7, 8, 433, 25)},
  };
  // Labels are searched by exact text across the main and help windows, trailing space included;
  // the first match is taken.
  QList<QLabel*> labels = window->findChildren<QLabel*>() + window->help()->findChildren<QLabel*>();
  for (const auto& [text, place] : places) {
    const auto found = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; });
    ASSERT_NE(found, labels.end()) << text;
    EXPECT_EQ((*found)->geometry(), place) << text;
  }
}

}  // namespace
}  // namespace roadmind
