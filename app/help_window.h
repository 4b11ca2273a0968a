// frmHelp: the texts that tell a person how to drive and teach.  Its first
// screen shows the keys; a second one explains in words how the network
// learns and how to teach a new road.
#pragma once

#include <QDialog>
#include <QPoint>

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
  // The window's designed place; it moves only as far as the screen asks.
  static constexpr QPoint kDesignedPlace{3345 / 15, 3330 / 15};
  // The guide as narrow as lets its text show whole on the screen.
  QSize guideSize() const;
  // The screen's room for the window's inside, without its frame.
  QRect screenRoom() const;
  void fitOnScreen(QSize size);

  QWidget* keys_;
  QWidget* guide_;
  QTextBrowser* guideText_;
};

}  // namespace roadmind
