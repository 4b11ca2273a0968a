// frmMain: the road, the car, the view ahead and the controls.  It shows
// what the trainer does and forwards every event to it.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVector>
#include <memory>
#include <optional>

#include "app/dialogs.h"
#include "app/edit_history.h"
#include "app/help_window.h"
#include "app/lesson_list.h"
#include "app/network_panel.h"
#include "app/network_panel_model.h"
#include "app/neuron_viewer.h"
#include "app/progress_chart.h"
#include "app/recovery.h"
#include "app/region_box.h"
#include "app/road_canvas.h"
#include "app/scripted_drive.h"
#include "app/test_drive.h"
#include "app/test_drive_window.h"
#include "app/trainer.h"

namespace roadmind {

// How the car has driven since it was last placed.
struct Score {
  int laps = 0;
  int unknownViews = 0;
  int offRoad = 0;
};

class MainWindow : public QMainWindow, public TrainerView {
  Q_OBJECT
 public:
  // Dialogs go through `dialogs` when given, else through the toolkit's own.
  // The shipped roads are read from `roadFolder` (the data folder's
  // background_images), for the test drive and the lap counter.
  MainWindow(OculonBinding& oculon, const QString& programFolder, const QString& templateFolder,
             const QVector<QPixmap>& carPictures, Dialogs* dialogs = nullptr, const QString& roadFolder = {});
  ~MainWindow() override;

  // Keeps recovery copies of unsaved work under `root` while the window
  // lives, and offers at start-up what a program that ended without a
  // clean exit left there.  Call before start().
  void keepRecoveryCopies(const QString& root);

  // Start-up once the window exists: help window, demonstration background
  // and knowledge (when present, or the files named instead), engine, car
  // and first view; then what an earlier run left unsaved, if the person
  // wants it back.
  // `picture`, when given, is the picture of a background named on the
  // command line, already read.
  void start(const QString& background = {}, const QString& knowledge = {}, std::optional<QImage> picture = {});
  // What start-up found doubtful about its files, a sentence each.
  const QStringList& startDoubts() const { return startDoubts_; }

  Trainer& trainer() { return trainer_; }
  EditHistory& history() { return *history_; }
  RoadCanvas* road() { return road_; }
  QScrollArea* roadArea() { return roadArea_; }
  RegionBox* roi() { return roi_; }
  HelpWindow* help() { return help_; }
  QTimer& timer() { return timer_; }
  QLineEdit* text(const char* name) const;
  QRadioButton* driveOption(int index) const { return drive_[index]; }
  QComboBox* largestFieldControl() const { return largestField_; }
  NeuronViewer* viewer() { return viewer_; }
  NetworkPanel* panel() { return panel_; }
  LessonList* lessonList() { return lessonList_; }
  ProgressChart* progressChart() { return progress_; }
  const FileDialogSettings& fileDialog() const { return cd1_; }
  const Score& score() const { return score_; }
  QString scoreText() const;
  RecoveryCopy* recovery() { return recovery_.get(); }
  QLabel* recoveryWarning() { return recoveryWarning_; }

  // A key pressed in the main window, as the trainer takes it.
  void keyPressed(int qtKey);
  // Road painting and the file commands.
  void roadMouseMove(int buttons, QPoint at);
  void roadMouseRelease(int button, QPoint at);
  void roadMousePress(int button, Qt::KeyboardModifiers modifiers);
  void clearBackground();
  void loadBackground();
  // True when the road was written.
  bool saveBackground();
  void loadKnowledge();
  // True when the knowledge was written.
  bool saveKnowledge();
  void viewKnowledge();
  // Puts the car where the lesson at `index` of the list was taught, with
  // its view taken there, and shows its neuron in the neuron viewer.
  void goToLesson(int index);
  void showHelp();
  // Drives the network on every shipped road and shows the results in the
  // test drive's window.
  std::vector<TestDriveRow> runTestDrive();
  // Asks for a second knowledge file and shows its drive beside the last
  // one; false when none was driven.
  bool compareTestDrive();
  TestDriveWindow* testDriveWindow() { return testDriveWindow_; }
  // Asks "Save the knowledge first?" when lessons would be lost; false when
  // the person cancels, or chose to save and the knowledge was not saved.
  bool maybeSaveKnowledge();
  // The same for a painted road: "Save the road first?".
  bool maybeSaveRoad();
  // Exit: ends the application unless the person cancels; true when it did.
  bool exitApplication();
  // Writes the recovery copy of whatever is unsaved now.
  void writeRecoveryCopy();

  // Plays the actions of a file as a person would make them: "key NAME
  // [COUNT]", "paint X Y [X Y ...]" (one stroke), "drag X Y" (the car's
  // corner dropped there), "click NAME" (a button, option or menu entry by
  // its object name); '#' starts a comment.  Returns why a line cannot
  // be played, naming the file and line, or an empty string.
  QString play(const QString& path);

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
  void setOutline(const OutlineLine (&lines)[4]) override;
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
  void viewChanged() override;
  void carAtEdge() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void buildMenus();
  // After any command of the undo history: the panel, an open neuron
  // viewer, the title and the lesson log show the present, and a recovery
  // copy is due.
  void historyChanged();
  // The lesson list and the progress chart show the present network.
  void refreshLessons();
  // Selects, in the list and on the road, the lesson of `neuron`: the one
  // that made it, else the last one it knew.
  void selectLessonOfNeuron(int neuron);
  void selectLesson(int index);
  // The panel shows the network and the view the next lesson teaches.
  void refreshPanel();
  void refreshPanelView();
  bool panelShown() const { return panel_ != nullptr && panel_->isVisibleTo(this); }
  void updateTitle();
  void showScore();
  // The faint car where the next step goes with the lesson Enter would
  // teach, while the car stands.
  void updateGhost();
  // The lap counter starts again where the car stands.
  void carPlaced();
  void placeRoadArea();
  // The window fitted around a road picture of `size`, within the screen.
  void fitWindowToRoad(QSize size, bool withinScreen = true);
  // The largest road that shows whole beside the controls on this screen.
  QSize roomForRoad();
  QString backgroundFolder() const { return programFolder_ + "/background_images"; }
  void setBackgroundDialog();
  void setKnowledgeDialog(const char* suffix);
  // Reads a road picture, says why when it cannot, and offers to scale one
  // larger than the screen; nothing when there is no picture to use.
  std::optional<QImage> pictureToUse(const QString& path);
  void offerLeftBehindWork();
  bool restoreWork(const RecoveredWork& work);
  void say(const QString& line);
  // The knowledge in place, as the test drive names it.
  QString knowledgeTitle() const;
  // The message that the car ran into the edge goes once it is away.
  void forgetEdgeMessage();
  // Whether the panel's view is the one of the car's place now.
  void showViewPlace();
  // The Largest field control shows the network's.
  void showLargestField();
  // Why no recovery copy could be written, kept in sight; an empty text
  // once one was.
  void showRecoveryFailure(const QString& failure);

  OculonBinding& oculon_;
  QString programFolder_;
  QString templateFolder_;
  QString roadFolder_;
  QVector<QPixmap> carPictures_;
  Trainer trainer_;
  RoadCanvas* road_ = nullptr;
  QScrollArea* roadArea_ = nullptr;
  std::unique_ptr<EditHistory> history_;
  std::optional<CarPose> dragStart_;  // where the car was when a drag began
  RegionBox* roi_ = nullptr;
  QRadioButton* drive_[2] = {};
  QComboBox* largestField_ = nullptr;
  QTimer timer_;
  HelpWindow* help_ = nullptr;
  std::unique_ptr<Dialogs> ownDialogs_;
  Dialogs* dialogs_;
  FileDialogSettings cd1_;  // CD1, shared by the four file commands
  QPointer<NeuronViewer> viewer_;
  NetworkPanelModel panelModel_;
  NetworkPanel* panel_ = nullptr;
  LessonList* lessonList_ = nullptr;
  ProgressChart* progress_ = nullptr;
  int viewerKnowledge_ = 0;  // the knowledge version the viewer last showed
  int panelKnowledge_ = -1;  // the knowledge version the panel last read
  QRectF carRect_;           // the car image on the road, for scrolling
  bool ghostShown_ = true;
  Score score_;
  std::optional<LapCounter> laps_;
  QLabel* scoreLabel_ = nullptr;
  QLabel* recoveryWarning_ = nullptr;
  std::unique_ptr<RecoveryCopy> recovery_;
  QTimer recoveryTimer_;
  std::vector<TestDriveRow> lastTestDrive_;
  QStringList startDoubts_;
  bool testDriveStyle_ = false;  // Expert, for the last test drive
  QPointer<TestDriveWindow> testDriveWindow_;
};

}  // namespace roadmind
