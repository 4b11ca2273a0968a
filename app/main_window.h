// frmMain: the road, the car, the view ahead and the controls.  It shows
// what the trainer does and forwards every event to it.
#pragma once

#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVector>
#include <memory>

#include "app/dialogs.h"
#include "app/edit_history.h"
#include "app/help_window.h"
#include "app/network_panel.h"
#include "app/network_panel_model.h"
#include "app/neuron_viewer.h"
#include "app/region_box.h"
#include "app/road_canvas.h"
#include "app/trainer.h"

namespace roadmind {

class MainWindow : public QMainWindow, public TrainerView {
  Q_OBJECT
 public:
  // Dialogs go through `dialogs` when given, else through the toolkit's own.
  MainWindow(OculonBinding& oculon, const QString& programFolder, const QString& templateFolder,
             const QVector<QPixmap>& carPictures, Dialogs* dialogs = nullptr);
  ~MainWindow() override;

  // Start-up once the window exists: help window, demonstration background
  // and knowledge (when present, or the files named instead), engine, car
  // and first view.
  void start(const QString& background = {}, const QString& knowledge = {});

  Trainer& trainer() { return trainer_; }
  EditHistory& history() { return *history_; }
  RoadCanvas* road() { return road_; }
  QScrollArea* roadArea() { return roadArea_; }
  RegionBox* roi() { return roi_; }
  HelpWindow* help() { return help_; }
  QTimer& timer() { return timer_; }
  QLineEdit* text(const char* name) const;
  QRadioButton* driveOption(int index) const { return drive_[index]; }
  NeuronViewer* viewer() { return viewer_; }
  NetworkPanel* panel() { return panel_; }
  const FileDialogSettings& fileDialog() const { return cd1_; }

  // Road painting and the file commands.
  void roadMouseMove(int buttons, QPoint at);
  void roadMouseRelease(int button, QPoint at);
  void roadMousePress(int button, Qt::KeyboardModifiers modifiers);
  void clearBackground();
  void loadBackground();
  void saveBackground();
  void loadKnowledge();
  // True when the knowledge was written.
  bool saveKnowledge();
  void viewKnowledge();
  void showHelp();
  // Asks "Save the knowledge first?" when lessons would be lost; false when
  // the person cancels, or chose to save and the knowledge was not saved.
  bool maybeSaveKnowledge();
  // Exit: ends the application unless the person cancels; true when it did.
  bool exitApplication();

  // The window sized to show the whole road beside the controls and the
  // panel, however small the screen: for pictures of it.
  void fitWholeRoad() { fitWindowToRoad(road_->size(), false); }

  // Key codes as the trainer knows them.
  static int16_t keyCode(int qtKey);

  // TrainerView
  int roadWidth() const override { return road_->picture().width(); }
  int roadHeight() const override { return road_->picture().height(); }
  VXSurface* roadSurface() override { return road_->surface(); }
  VXSurface* regionSurface() override { return roi_->surface(); }
  void regionChanged() override { roi_->update(); }
  void showCarPicture(int index) override;
  void placeCar(float left, float top) override;
  void setOutline(const OutlineLine (&lines)[4]) override { road_->setOutline(lines); }
  void showHeading(int16_t v) override;
  void showCorrection(int16_t v) override;
  void showSpeed(int v) override;
  void showNeurons(int v) override;
  void showUnknown(bool visible) override;
  void beep() override;
  void focusRoad() override { road_->setFocus(); }
  bool expertStyle() const override { return drive_[1]->isChecked(); }
  bool timerRunning() const override { return timer_.isActive(); }
  void setTimerRunning(bool on) override;
  void processPendingEvents() override;
  void stepTaken() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void buildMenus();
  // After anything that may have changed the network or the view: the
  // panel and an open neuron viewer show it again.
  void networkChanged();
  void refreshPanel();
  bool panelShown() const { return panel_ != nullptr && panel_->isVisibleTo(this); }
  void placeRoadArea();
  // The window fitted around a road picture of `size`, within the screen.
  void fitWindowToRoad(QSize size, bool withinScreen = true);
  QString backgroundFolder() const { return programFolder_ + "/background_images"; }
  void setBackgroundDialog();
  void setKnowledgeDialog(const char* suffix);

  OculonBinding& oculon_;
  QString programFolder_;
  QString templateFolder_;
  QVector<QPixmap> carPictures_;
  Trainer trainer_;
  RoadCanvas* road_ = nullptr;
  QScrollArea* roadArea_ = nullptr;
  std::unique_ptr<EditHistory> history_;
  std::optional<CarPose> dragStart_;  // where the car was when a drag began
  RegionBox* roi_ = nullptr;
  QRadioButton* drive_[2] = {};
  QTimer timer_;
  HelpWindow* help_ = nullptr;
  std::unique_ptr<Dialogs> ownDialogs_;
  Dialogs* dialogs_;
  FileDialogSettings cd1_;  // CD1, shared by the four file commands
  QPointer<NeuronViewer> viewer_;
  NetworkPanelModel panelModel_;
  NetworkPanel* panel_ = nullptr;
  int viewerKnowledge_ = 0;  // the knowledge version the viewer last showed
};

}  // namespace roadmind
