#include "app/dialogs.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace roadmind {

namespace {
QString runFileDialog(QWidget* parent, const FileDialogSettings& s, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setDirectory(s.startFolder);
  if (!s.places.isEmpty()) {
    QList<QUrl> urls = dialog.sidebarUrls();
    for (const QString& place : s.places) urls << QUrl::fromLocalFile(place);
    dialog.setSidebarUrls(urls);
  }
  dialog.setNameFilter(s.filter);
  dialog.setDefaultSuffix(s.defaultSuffix);  // a leading dot is dropped
  if (!s.fileName.isEmpty()) dialog.selectFile(s.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}
}  // namespace

QString WidgetDialogs::openFile(QWidget* parent, const FileDialogSettings& s) {
  return runFileDialog(parent, s, QFileDialog::AcceptOpen);
}

QString WidgetDialogs::saveFile(QWidget* parent, const FileDialogSettings& s) {
  return runFileDialog(parent, s, QFileDialog::AcceptSave);
}

std::optional<QColor> WidgetDialogs::chooseColour(QWidget* parent, const QColor& initial) {
  const QColor c = QColorDialog::getColor(initial, parent, "Road colour");
  if (!c.isValid()) return std::nullopt;
  return c;
}

void WidgetDialogs::warn(QWidget* parent, const QString& text) { QMessageBox::warning(parent, "Roadmind", text); }

SaveChoice WidgetDialogs::askToSave(QWidget* parent, const QString& question) {
  switch (QMessageBox::warning(parent, "Roadmind", question,
                               QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel)) {
    case QMessageBox::Save: return SaveChoice::Save;
    case QMessageBox::Discard: return SaveChoice::Discard;
    default: return SaveChoice::Cancel;
  }
}

}  // namespace roadmind

namespace roadmind {

bool WidgetDialogs::ask(QWidget* parent, const QString& question, const QString& yes, const QString& no) {
  QMessageBox box(QMessageBox::Question, "Roadmind", question, QMessageBox::NoButton, parent);
  QPushButton* yesButton = box.addButton(yes, QMessageBox::AcceptRole);
  box.addButton(no, QMessageBox::RejectRole);
  box.setDefaultButton(yesButton);
  box.exec();
  return box.clickedButton() == yesButton;
}

void WidgetDialogs::showTable(QWidget* parent, const QString& title, const QString& text, const QStringList& header,
                              const std::vector<QStringList>& rows) {
  QDialog dialog(parent);
  dialog.setWindowTitle(title);
  auto* column = new QVBoxLayout(&dialog);
  auto* above = new QLabel(text, &dialog);
  above->setWordWrap(true);
  column->addWidget(above);
  auto* table = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(header.size()), &dialog);
  table->setHorizontalHeaderLabels(header);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size() && c < header.size(); ++c) {
      auto* item = new QTableWidgetItem(rows[r][c]);
      item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
      table->setItem(static_cast<int>(r), c, item);
    }
  table->resizeColumnsToContents();
  table->horizontalHeader()->setStretchLastSection(true);
  table->setMinimumWidth(table->horizontalHeader()->length() + 4);
  table->setMinimumHeight(table->verticalHeader()->length() + table->horizontalHeader()->height() + 4);
  column->addWidget(table);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  column->addWidget(buttons);
  dialog.exec();
}

}  // namespace roadmind
