// The network panel: a dock beside the road that shows what the car sees,
// what the best-matching neuron remembers, the answer and how sure it is,
// the firing neurons, what the network holds and what the last lesson did.
// It only shows readings; the model takes them.
#pragma once

#include <QColor>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QString>

#include "app/network_panel_model.h"

namespace roadmind {

// The colour of a turn, on the panel and on the lesson marks.
QColor turnColour(Turn turn);

// A component as the panel shows it: grass green at 0, road grey at 192.
QRgb componentColour(uint16_t value);

class VectorPicture;
class AnswerArrow;
class FiringBars;
class HoldingsChart;
class PanelText;

class NetworkPanel : public QDockWidget {
  Q_OBJECT
 public:
  explicit NetworkPanel(QWidget* parent);

  void showReading(const PanelReading& reading);
  void showHoldings(const NetworkHoldings& holdings);
  void showLesson(const QString& report);
  // Whether the view Enter teaches was taken before the car last moved or
  // turned, so that it differs from the small view beside the road.
  void showViewTakenEarlier(bool earlier);

  // What is shown, for tests.
  const QImage& seenPicture() const;        // 16 x 16, one pixel a component
  const QImage& rememberedPicture() const;  // the same for the best match; black when none
  QString rememberedText() const;
  QString answerText() const;
  QString stateText() const;
  QString holdingsText() const;
  QString lessonText() const;
  QString viewCaption() const;
  QString fieldNote() const;  // why the best match's field is wide, or empty
  bool lessonShownWhole() const;
  QString firingTitle() const;
  QString legendText() const;
  // The tooltip of a firing neuron's bar, and of a category's bar.
  QString firingToolTip(int row) const;
  QString categoryToolTip(int bar) const;
  const std::vector<FiringNeuron>& firing() const;
  const NetworkHoldings& holdings() const;

 private:
  VectorPicture* seen_;
  VectorPicture* remembered_;
  PanelText* viewText_;
  PanelText* rememberedText_;
  PanelText* fieldNote_;
  AnswerArrow* arrow_;
  PanelText* answer_;
  PanelText* state_;
  QLabel* firingTitle_;
  FiringBars* firing_;
  PanelText* legend_;
  HoldingsChart* chart_;
  PanelText* holdingsText_;
  PanelText* lesson_;
};

}  // namespace roadmind
