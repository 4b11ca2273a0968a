// The main window's commands that change the road picture or move pictures
// and knowledge to and from files, and the neuron viewer.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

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
    road_->car()->move(at);
    AppState& s = trainer_.state();
    s.carX = roundHalfEven(at.x() + kCarSize / 2.0);
    s.carY = roundHalfEven(at.y() + kCarSize / 2.0);
    trainer_.moveCar(s.heading, 0, false);
  }
}

void MainWindow::roadMouseRelease(int button, QPoint) {
  if (button == kRight) {
    trainer_.captureRoad();  // the only moment painting reaches RoadImage
  } else if (button == kLeft) {
    trainer_.state().carPlaced = true;
    trainer_.extractFeatureVector();
  }
}

void MainWindow::roadMousePress(int button, Qt::KeyboardModifiers modifiers) {
  // Shift with the right button: the road's colour, as the help window says.
  if (button != kRight || !(modifiers & Qt::ShiftModifier)) return;
  if (const std::optional<QColor> c = dialogs_->chooseColour(this, road_->roadColour())) road_->setRoadColour(*c);
}

void MainWindow::clearBackground() {
  road_->clearPicture();
  trainer_.captureRoad();
  trainer_.resetCar();
}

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
      dialogs_->message(this, "The picture " + name + " cannot be read.");
      road_->setFocus();
      return;
    }
    road_->setPicture(picture);
    const QSize frame = frameGeometry().size() - geometry().size();
    const int outerWidth = picture.width() + 180;
    const int outerHeight = std::max<int>(roundHalfEven(picture.height() + 80.0), 680);
    resize(outerWidth - frame.width(), outerHeight - frame.height());
    trainer_.captureRoad();
    trainer_.resetCar();
    trainer_.extractFeatureVector();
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
  // The writer reports failures only on the standard error stream: a file
  // that is missing, or not rewritten, afterwards was not saved.
  const std::filesystem::path path = QFile::encodeName(QFileInfo(name).absoluteFilePath()).toStdString();
  std::error_code error;
  const bool existed = std::filesystem::exists(path, error);
  const auto before = existed ? std::filesystem::last_write_time(path, error) : std::filesystem::file_time_type{};
  oculon_.VXToJPEGFile(&trainer_.state().roadImage, path.c_str(), kJpegQuality);
  QDir::setCurrent(programFolder_);
  const bool written = std::filesystem::exists(path, error) &&
                       (!existed || std::filesystem::last_write_time(path, error) != before);
  if (!written) dialogs_->message(this, "The background could not be saved to " + QFileInfo(name).absoluteFilePath() + ".");
}

void MainWindow::setKnowledgeDialog(const char* suffix) {
  cd1_.startFolder = programFolder_;
  cd1_.fileName.clear();
  cd1_.filter = "Synaptra Knowledge (*.brn)";
  cd1_.defaultSuffix = suffix;
}

void MainWindow::loadKnowledge() {
  setKnowledgeDialog(".brn");
  const QString name = dialogs_->openFile(this, cd1_);
  if (!name.isEmpty()) {
    AppState& s = trainer_.state();
    s.committedCount = static_cast<int16_t>(oculon_.NX_LoadBRN(QFile::encodeName(name).constData()));
    showNeurons(s.committedCount);
  }
  trainer_.resetCar();
}

void MainWindow::saveKnowledge() {
  setKnowledgeDialog("brn");
  const QString name = dialogs_->saveFile(this, cd1_);
  if (name.isEmpty()) return;
  const uint16_t saved = oculon_.NX_SaveBRN(QFile::encodeName(name).constData());
  if (saved == 0 && oculon_.NX_Read(REG_COMMITTED) > 0)
    dialogs_->message(this, "The knowledge could not be saved to " + name + ".");
}

void MainWindow::viewKnowledge() {
  if (!viewer_) viewer_ = new NeuronViewer(oculon_);
  viewer_->open(carPictures_);
}

}  // namespace roadmind
