// frmViewNeurons, "Neuron Contents": one neuron at a time, its components
// as bars and as a 16 x 16 block picture, its category with the car
// picture for that steering angle, its influence field and whether it is
// degenerate.  It only reads the network.
#pragma once

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QVector>
#include <QWidget>

#include "app/oculon_binding.h"

namespace roadmind {

// A picture area with a persistent picture.
class PictureArea : public QWidget {
 public:
  PictureArea(QWidget* parent, QSize size);
  QImage& picture() { return picture_; }
  void setPictureSize(QSize size);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage picture_;
};

class NeuronViewer : public QWidget {
  Q_OBJECT
 public:
  explicit NeuronViewer(OculonBinding& oculon);

  // Opening: the car pictures, then the panel.
  void open(const QVector<QPixmap>& carPictures);
  void updatePanel();
  void showNeuron(int16_t index);
  // Moves the scroll bar to `index` and shows that neuron, without telling.
  void showNeuronAt(int index);

 signals:
  // The person moved the scroll bar to neuron `index`.
  void neuronChosen(int index);

 public:
  QLineEdit* committedText() { return committed_; }
  QLineEdit* neuronText() { return neuronId_; }
  QLineEdit* categoryText() { return category_; }
  QLineEdit* fieldText() { return field_; }
  QCheckBox* degenerate() { return degenerate_; }
  QScrollBar* scrollBar() { return scroll_; }
  QLabel* categoryPicture() { return categoryPicture_; }
  QLabel* categoryCaption() { return caption_; }
  int categoryPictureIndex() const { return pictureIndex_; }  // 1-based, 0 before any
  const QImage& plot() { return plot_->picture(); }
  const QImage& blocks() { return blocks_->picture(); }

 private:
  OculonBinding& oculon_;
  QVector<QPixmap> pictures_;  // ImageList1
  QLineEdit* committed_;
  QLineEdit* neuronId_;
  QScrollBar* scroll_;
  PictureArea* plot_;
  PictureArea* blocks_;
  QLineEdit* category_;
  QLabel* categoryPicture_;
  QLabel* caption_;  // the category in words
  QLineEdit* field_;
  QCheckBox* degenerate_;
  int pictureIndex_ = 0;
  bool quiet_ = false;  // the scroll bar moved by the program, not the person
};

}  // namespace roadmind
