// frmHelp: the texts that tell a person how to drive and teach.  Its first
// screen shows the keys; a second one explains in words how the network
// learns and how to teach a new road.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace roadmind {

class HelpWindow : public QDialog {
  Q_OBJECT
 public:
  // `pictureFolder` holds the decorative racing picture.
  HelpWindow(QWidget* owner, const QString& pictureFolder);

  void showKeys();
  void showGuide();
  bool guideShown() const;
  QString guideText() const;

 private:
  QWidget* keys_;
  QWidget* guide_;
  QTextBrowser* guideText_;
};

}  // namespace roadmind
