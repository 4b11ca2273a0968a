// A program folder, a started main window and scripted dialogs for the
// window tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>

#include "app/main_window.h"
#include "app/startup_files.h"

namespace roadmind {

inline QString buildBin() { return QCoreApplication::applicationDirPath(); }

inline OculonBinding& library() {
  static OculonBinding binding = [] {
    OculonBinding b;
    std::string error;
    if (!b.open(buildBin().toStdString(), error) || !b.verify(error)) ADD_FAILURE() << error;
    return b;
  }();
  return binding;
}

// A program folder of its own whose car pictures sit in a "cars" subfolder.
class ProgramFolder {
 public:
  ProgramFolder() {
    QDir(dir_.path()).mkdir("cars");
    for (int n = 0; n < 360; n += 5) copyCar(n);
  }
  QString path() const { return dir_.path(); }
  void removeCar(int n) { QFile::remove(dir_.path() + "/cars/car" + QString::number(n) + ".gif"); }

 private:
  void copyCar(int n) {
    const QString name = "/car" + QString::number(n) + ".gif";
    QFile::copy(buildBin() + "/cars" + name, dir_.path() + "/cars" + name);
  }
  QTemporaryDir dir_;
};

// Dialogs answered by the test: queued answers, and what was asked.
class ScriptedDialogs : public Dialogs {
 public:
  std::deque<QString> files;  // an empty string cancels
  std::optional<QColor> colour;
  QStringList messages;
  std::vector<FileDialogSettings> asked;
  std::deque<SaveChoice> saveAnswers;  // none left: Cancel
  QStringList saveQuestions;
  std::deque<bool> answers;  // to other questions; none left: the second answer
  QStringList questions;

  QString openFile(QWidget*, const FileDialogSettings& s) override { return next(s); }
  QString saveFile(QWidget*, const FileDialogSettings& s) override { return next(s); }
  std::optional<QColor> chooseColour(QWidget*, const QColor&) override { return colour; }
  void warn(QWidget*, const QString& text) override { messages << text; }
  SaveChoice askToSave(QWidget*, const QString& question) override {
    saveQuestions << question;
    if (saveAnswers.empty()) return SaveChoice::Cancel;
    const SaveChoice c = saveAnswers.front();
    saveAnswers.pop_front();
    return c;
  }
  bool ask(QWidget*, const QString& question, const QString&, const QString&) override {
    questions << question;
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }

 private:
  QString next(const FileDialogSettings& s) {
    asked.push_back(s);
    if (files.empty()) return {};
    QString f = files.front();
    files.pop_front();
    return f;
  }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString templates = *findTemplateFolder(folder.path());
    ASSERT_EQ(loadCarPictures(templates, cars), "");
    window = std::make_unique<MainWindow>(library(), folder.path(), templates, cars, &dialogs);
    window->start();
    window->show();
  }
  void press(int key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }

  ProgramFolder folder;
  ScriptedDialogs dialogs;
  QVector<QPixmap> cars;
  std::unique_ptr<MainWindow> window;
};

// The main window started from the build's own folder: the demonstration
// road and knowledge, and the shipped roads.
class DemoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString program = buildBin();
    ASSERT_EQ(loadCarPictures(*findTemplateFolder(program), cars), "");
    window = std::make_unique<MainWindow>(library(), program, *findTemplateFolder(program), cars, &dialogs);
    window->start();
    window->show();
    window->road()->setFocus();
  }
  void press(int key, int times = 1) {
    for (int i = 0; i < times; ++i) window->keyPressed(key);
  }

  ScriptedDialogs dialogs;
  QVector<QPixmap> cars;
  std::unique_ptr<MainWindow> window;
};

}  // namespace roadmind
