// The one seam through which the window asks the person for files, colours
// and acknowledgement, so that tests can answer in its place.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QWidget;

namespace roadmind {

// The shared file dialog's settings; they persist from one use to the next.
struct FileDialogSettings {
  QString startFolder;
  QStringList places;     // other folders offered beside it
  QString filter;         // "Image (*.jpg)"
  QString defaultSuffix;  // added to a name typed without one
  QString fileName;       // proposed, and the last one chosen
};

enum class SaveChoice { Save, Discard, Cancel };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The chosen path, or an empty string when the person cancels.
  virtual QString openFile(QWidget* parent, const FileDialogSettings& settings) = 0;
  virtual QString saveFile(QWidget* parent, const FileDialogSettings& settings) = 0;
  virtual std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) = 0;
  // An error or a refusal, shown with the warning icon.
  virtual void warn(QWidget* parent, const QString& text) = 0;
  // Save, Discard or Cancel, asked before work could be lost.
  virtual SaveChoice askToSave(QWidget* parent, const QString& question) = 0;
  // A question with two answers; true for `yes`.
  virtual bool ask(QWidget* parent, const QString& question, const QString& yes, const QString& no) = 0;
};

// The toolkit's own dialogs.
class WidgetDialogs : public Dialogs {
 public:
  QString openFile(QWidget* parent, const FileDialogSettings& settings) override;
  QString saveFile(QWidget* parent, const FileDialogSettings& settings) override;
  std::optional<QColor> chooseColour(QWidget* parent, const QColor& initial) override;
  void warn(QWidget* parent, const QString& text) override;
  SaveChoice askToSave(QWidget* parent, const QString& question) override;
  bool ask(QWidget* parent, const QString& question, const QString& yes, const QString& no) override;
};

}  // namespace roadmind
