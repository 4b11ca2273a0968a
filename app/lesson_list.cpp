/*
 * Shows the present network's lessons in a dockable table, one row each, and reports a row the
 * person picks through lessonChosen. showLessons rebuilds every row from the lesson places and the
 * neurons' current fields, keeping the selected row number. showLessons and selectLesson set
 * quiet_ around their own selection changes, so only a person's choice emits the signal. The note
 * above the table explains an empty list or invites a choice.
 */
#include "app/lesson_list.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "app/fitted_text.h"
#include "app/network_panel.h"
#include "app/network_panel_model.h"

namespace roadmind {

namespace {

// Header titles and their tooltips, in the same column order as the cells built in showLessons.
const struct {
  const char *title, *explained;
} kColumns[] = {
    {"#", "The lesson's number"},
    {"Correction", "The turn the lesson taught: the car adds it to its heading at each step that meets the view"},
    {"Taught at", "Where the car stood when it took the view the lesson taught, in pixels of the road picture"},
    {"Heading", "The car's heading when it took that view, degrees clockwise from up"},
    {"Neuron", "The neuron the lesson made, or the neuron of its turn that already knew the view"},
    {"Field now", "That neuron's influence field as it is now: later lessons of other turns narrow it"},
};
// Must equal the number of entries in kColumns and in the cells array, since both loops index by
// it.
constexpr int kColumnCount = 6;

// Names the turn from the sign of the value: -10 gives "left 10°", 5 gives "right 5°" and 0 gives
// "straight on".
QString correctionText(uint16_t category) {
  const int t = signedTurn(category);
  if (t == 0) return "straight on";
  return QString("%1 %2°").arg(t < 0 ? "left" : "right").arg(std::abs(t));
}

}  // namespace

LessonList::LessonList(QWidget* parent) : QDockWidget("Lessons", parent) {
  setObjectName("LessonList");
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  // Without focus the dock leaves key presses to the window, which steers the car with them.
  setFocusPolicy(Qt::NoFocus);
  auto* content = new QWidget(this);
  content->setFont(designFont(8));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(4, 2, 4, 2);
  note_ = new QLabel(content);
  note_->setWordWrap(true);
  column->addWidget(note_);
  table_ = new QTableWidget(0, kColumnCount, content);
  table_->setObjectName("LessonTable");
  table_->setFocusPolicy(Qt::NoFocus);  // the keys stay the car's
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  for (int c = 0; c < kColumnCount; ++c) {
    auto* item = new QTableWidgetItem(kColumns[c].title);
    item->setToolTip(kColumns[c].explained);
    table_->setHorizontalHeaderItem(c, item);
  }
  table_->horizontalHeader()->setStretchLastSection(true);
  column->addWidget(table_);
  content->setMinimumWidth(390);  // every column in sight
  setWidget(content);
  // Fires for selections made by the person and by the code alike; quiet_ filters out the code's
  // own, and a cleared selection (-1) sends nothing.
  connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
    if (!quiet_ && selectedLesson() >= 0) emit lessonChosen(selectedLesson());
  });
}

void LessonList::showLessons(const std::vector<LessonPlace>& places, const std::vector<FieldAndCategory>& neurons) {
  // The row number is kept, not the lesson: after the rebuild the same row index is selected again
  // if it still exists.
  const int selected = selectedLesson();
  // setRowCount and the new items change the selection, which would otherwise emit lessonChosen in
  // the middle of the rebuild.
  quiet_ = true;
  table_->setRowCount(static_cast<int>(places.size()));
  for (size_t r = 0; r < places.size(); ++r) {
    const LessonPlace& p = places[r];
    QString neuron = "none", field = "-";
    // A neuron of -1 leaves "none" and "-"; otherwise the text says whether the lesson made the
    // neuron or found it already there.
    if (p.neuron >= 0) {
      neuron = p.made ? QString("new #%1").arg(p.neuron) : QString("#%1 knew it").arg(p.neuron);
      if (p.neuron < static_cast<int>(neurons.size())) {
        const FieldAndCategory& n = neurons[p.neuron];
        field = QString::number(n.influenceField);
        if ((n.category & CATEGORY_DEGENERATE) != 0) field += " (degenerate)";
      } else {
        field = "gone";
      }
    }
    const QString cells[kColumnCount] = {QString::number(p.number),
                                         correctionText(p.category),
                                         QString("%1, %2").arg(p.viewX).arg(p.viewY),
                                         QString("%1°").arg(p.viewHeading),
                                         neuron,
                                         field};
    for (int c = 0; c < kColumnCount; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // The two text columns, correction and neuron, align left; the numeric columns align right.
      item->setTextAlignment(c == 1 || c == 4 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
      // darker(130) shows the turn's colour at about 1/1.3 of its brightness.
      if (c == 1) item->setForeground(turnColour(turnOf(p.category)).darker(130));
      table_->setItem(static_cast<int>(r), c, item);
    }
  }
  table_->resizeColumnsToContents();
  // With no places, an empty network gets a hint on how to teach, while a loaded one says, for
  // example, that its 160 neurons came without places.
  if (places.empty())
    note_->setText(neurons.empty() ? "No lessons yet: steer with Left and Right, then press Enter."
                                   : QString("The %1 neurons of this network came without the places of their "
                                             "lessons; new lessons are listed here.")
                                         .arg(neurons.size()));
  else note_->setText("Choose a lesson to put the car where it was taught and see its neuron.");
  if (selected >= 0 && selected < table_->rowCount()) table_->selectRow(selected);
  else table_->clearSelection();
  quiet_ = false;
}

// Any index out of range, -1 included, clears the selection.
void LessonList::selectLesson(int index) {
  quiet_ = true;
  if (index >= 0 && index < table_->rowCount()) {
    table_->selectRow(index);
    table_->scrollToItem(table_->item(index, 0));
  } else {
    table_->clearSelection();
  }
  quiet_ = false;
}

int LessonList::selectedLesson() const {
  const QList<QTableWidgetItem*> items = table_->selectedItems();
  // Selection is by single rows, so the first selected item's row is the lesson; -1 when nothing
  // is selected.
  return items.isEmpty() ? -1 : items.front()->row();
}

QString LessonList::cell(int row, int column) const {
  const QTableWidgetItem* item = table_->item(row, column);
  // An empty string for a cell outside the table.
  return item == nullptr ? QString() : item->text();
}

// column must be 0 to 5, the only header items the constructor sets.
QString LessonList::header(int column) const { return table_->horizontalHeaderItem(column)->text(); }

}  // namespace roadmind
