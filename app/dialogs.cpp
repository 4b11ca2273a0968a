#include "app/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace roadmind {

namespace {
QString runFileDialog(QWidget* parent, const FileDialogSettings& s, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setDirectory(s.startFolder);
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
