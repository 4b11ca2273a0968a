// frmHelp: the texts that tell a person how to drive and teach.
#pragma once

#include <QDialog>

namespace roadmind {

class HelpWindow : public QDialog {
  Q_OBJECT
 public:
  // `pictureFolder` holds the decorative racing picture.
  HelpWindow(QWidget* owner, const QString& pictureFolder);
};

}  // namespace roadmind
