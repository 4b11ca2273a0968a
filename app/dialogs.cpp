/*
 * Implements the Dialogs seam with the toolkit's modal dialogs. Open and save share one file
 * dialog set up from FileDialogSettings. The colour, warning, save-question and two-answer calls
 * turn each dialog's result into the interface's plain return types. Cancelling any of them gives
 * the negative answer: an empty path, no colour, SaveChoice::Cancel or false.
 */
#include "app/dialogs.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace roadmind {

namespace {
// Open mode accepts only a file that exists, and save mode accepts any name. The settings' places
// are added after the dialog's own sidebar entries rather than replacing them.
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
  // A dialog closed without acceptance, or accepted with nothing selected, returns the empty
  // string that callers read as a cancel.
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

// An invalid colour from the picker means the person cancelled, so no value is returned.
std::optional<QColor> WidgetDialogs::chooseColour(QWidget* parent, const QColor& initial) {
  const QColor c = QColorDialog::getColor(initial, parent, "Road colour");
  if (!c.isValid()) return std::nullopt;
  return c;
}

void WidgetDialogs::warn(QWidget* parent, const QString& text) { QMessageBox::warning(parent, "Roadmind", text); }

// Any result other than Save or Discard counts as Cancel.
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

// The yes button is the default, so Enter answers yes. Closing the box in any way other than
// clicking yes returns false.
bool WidgetDialogs::ask(QWidget* parent, const QString& question, const QString& yes, const QString& no) {
  QMessageBox box(QMessageBox::Question, "Roadmind", question, QMessageBox::NoButton, parent);
  QPushButton* yesButton = box.addButton(yes, QMessageBox::AcceptRole);
  box.addButton(no, QMessageBox::RejectRole);
  box.setDefaultButton(yesButton);
  box.exec();
  return box.clickedButton() == yesButton;
}

}  // namespace roadmind
