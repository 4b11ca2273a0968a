// The main window's commands that change the road picture or move pictures
// and knowledge to and from files, and the neuron viewer.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/knowledge_check.h"
#include "app/main_window.h"

namespace roadmind {

namespace {
constexpr int kBrushRadius = 30;
constexpr int kLeft = 1, kRight = 2;
constexpr int kJpegQuality = 100;
}  // namespace

void MainWindow::roadMouseMove(int buttons, QPoint at) {
  // The whole button set decides: with both held neither branch runs.
  if (buttons == kRight) {
    road_->paintDisc(at, kBrushRadius);
  } else if (buttons == kLeft) {
    if (!dragStart_) dragStart_ = trainer_.pose();
    road_->car()->move(at);
    AppState& s = trainer_.state();
    s.carX = roundHalfEven(at.x() + kCarSize / 2.0);
    s.carY = roundHalfEven(at.y() + kCarSize / 2.0);
    trainer_.moveCar(s.heading, 0, false);
  }
}

void MainWindow::roadMouseRelease(int button, QPoint) {
  if (button == kRight) {
    history_->finishStroke();  // the only moment painting reaches RoadImage
  } else if (button == kLeft) {
    trainer_.state().carPlaced = true;
    trainer_.extractFeatureVector();
    if (dragStart_) history_->carDragged(*dragStart_);
    dragStart_.reset();
  }
}

void MainWindow::roadMousePress(int button, Qt::KeyboardModifiers modifiers) {
  // Shift with the right button: the road's colour, as the help window says.
  if (button != kRight || !(modifiers & Qt::ShiftModifier)) return;
  if (const std::optional<QColor> c = dialogs_->chooseColour(this, road_->roadColour())) road_->setRoadColour(*c);
}

void MainWindow::clearBackground() { history_->clearBackground(); }

void MainWindow::setBackgroundDialog() {
  cd1_.startFolder = backgroundFolder();
  cd1_.filter = "Image (*.jpg)";
  cd1_.defaultSuffix = ".jpg";
}

void MainWindow::loadBackground() {
  const QString before = QDir::currentPath();
  setBackgroundDialog();
  QDir::setCurrent(backgroundFolder());
  const QString name = dialogs_->openFile(this, cd1_);
  if (!name.isEmpty()) {
    cd1_.fileName = name;
    const QImage picture(name);
    if (picture.isNull()) {
      // Leave the road, the window and the current directory as they were.
      QDir::setCurrent(before);
      dialogs_->warn(this, "The picture " + name + " cannot be read.");
      road_->setFocus();
      return;
    }
    history_->loadBackground(picture);
    fitWindowToRoad(picture.size());
    QDir::setCurrent(programFolder_);
    road_->update();
  }
  road_->setFocus();
}

void MainWindow::saveBackground() {
  setBackgroundDialog();
  QDir().mkpath(backgroundFolder());
  QDir::setCurrent(backgroundFolder());
  const QString name = dialogs_->saveFile(this, cd1_);
  if (name.isEmpty()) return;
  cd1_.fileName = name;
  const QByteArray path = QFile::encodeName(QFileInfo(name).absoluteFilePath());
  oculon_.VXToJPEGFile(&trainer_.state().roadImage, path.constData(), kJpegQuality);
  QDir::setCurrent(programFolder_);
  const QString failure = QFile::decodeName(oculon_.NX_LastFileError());
  if (!failure.isEmpty()) dialogs_->warn(this, "The background could not be saved: " + failure + ".");
}

void MainWindow::setKnowledgeDialog(const char* suffix) {
  cd1_.startFolder = programFolder_;
  cd1_.fileName.clear();
  cd1_.filter = "Synaptra Knowledge (*.brn)";
  cd1_.defaultSuffix = suffix;
}

void MainWindow::loadKnowledge() {
  if (!maybeSaveKnowledge()) return;
  setKnowledgeDialog(".brn");
  const QString name = dialogs_->openFile(this, cd1_);
  if (name.isEmpty()) {
    trainer_.resetCar();
    return;
  }
  const QByteArray path = QFile::encodeName(name);
  // The library takes any file for knowledge; one of another layout would
  // replace the network with nonsense.
  if (const std::optional<std::string> problem = knowledgeFileProblem(path.toStdString())) {
    dialogs_->warn(this, "The file " + name + " " + QString::fromStdString(*problem) + ".");
    return;
  }
  history_->loadKnowledge(path);
  const QString failure = QFile::decodeName(oculon_.NX_LastFileError());
  if (!failure.isEmpty()) dialogs_->warn(this, "The knowledge was not read whole: " + failure + ".");
}

bool MainWindow::saveKnowledge() {
  setKnowledgeDialog("brn");
  const QString name = dialogs_->saveFile(this, cd1_);
  if (name.isEmpty()) return false;
  oculon_.NX_SaveBRN(QFile::encodeName(name).constData());
  const QString failure = QFile::decodeName(oculon_.NX_LastFileError());
  if (!failure.isEmpty()) {
    dialogs_->warn(this, "The knowledge could not be saved: " + failure + ".");
    return false;
  }
  history_->knowledgeSaved();
  return true;
}

void MainWindow::viewKnowledge() {
  if (!viewer_) viewer_ = new NeuronViewer(oculon_);
  viewer_->open(carPictures_);
  viewerKnowledge_ = history_->knowledgeVersion();
}

}  // namespace roadmind
