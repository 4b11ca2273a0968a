// The main window's commands that change the road picture or move pictures
// and knowledge to and from files, the neuron viewer, the test drive and
// played actions.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QScreen>
#include <QStatusBar>
#include <QTextStream>

#include "app/lesson_files.h"
#include "app/main_window.h"
#include "app/road_files.h"

namespace roadmind {

namespace {
// The brush radius handed to paintDisc for every right-button move, the same for painting by hand
// and by played "paint" lines.
constexpr int kBrushRadius = 30;
// play() passes these both as the set of held buttons to roadMouseMove and as the single released
// button to roadMouseRelease.
constexpr int kLeft = 1, kRight = 2;
constexpr int kJpegQuality = 100;

// The name without its folder, used in messages and as the name the edit history keeps.
QString fileName(const QString& path) { return QFileInfo(path).fileName(); }
}  // namespace

void MainWindow::roadMouseMove(int buttons, QPoint at) {
  // The whole button set decides: with both held neither branch runs.
  if (buttons == kRight) {
    road_->paintDisc(at, kBrushRadius);
  } else if (buttons == kLeft) {
    // The pose is taken only on the first move of a drag, so the undo step made at release goes
    // back to where the drag began, not to the previous move.
    if (!dragStart_) dragStart_ = trainer_.pose();
    road_->car()->move(at);
    AppState& s = trainer_.state();
    // The car picture is moved by its top-left corner, while the state keeps the car's centre:
    // half of kCarSize is added to each coordinate and rounded to a whole pixel.
    s.carX = roundHalfEven(at.x() + kCarSize / 2.0);
    s.carY = roundHalfEven(at.y() + kCarSize / 2.0);
    // Lets the trainer take the new centre while keeping the heading it had.
    trainer_.moveCar(s.heading, 0, false);
  }
}

void MainWindow::roadMouseRelease(int button, QPoint at) {
  // A click on a lesson's mark chooses the lesson; the car stays.
  if (button == kLeft && !dragStart_) {
    const int mark = road_->markAt(at);
    if (mark >= 0) {
      selectLesson(mark);
      const std::vector<LessonPlace>& places = history_->lessons().places;
      // The mark index is checked against the lesson places before use, a negative neuron means
      // the lesson has none, and viewer_ is null until the viewer is opened or after it is
      // destroyed.
      if (mark < static_cast<int>(places.size()) && places[mark].neuron >= 0 && viewer_)
        viewer_->showNeuronAt(places[mark].neuron);
      return;
    }
  }
  if (button == kRight) {
    history_->finishStroke();  // the only moment painting reaches RoadImage
  } else if (button == kLeft) {
    // Any left release places the car and takes its view anew, even without a move; an undo step
    // is recorded only when a drag moved it.
    trainer_.state().carPlaced = true;
    trainer_.extractFeatureVector();
    carPlaced();
    if (dragStart_) history_->carDragged(*dragStart_);
    // Cleared so the next drag records its own starting pose.
    dragStart_.reset();
  }
}

void MainWindow::roadMousePress(int button, Qt::KeyboardModifiers modifiers) {
  // Shift with the right button: the road's colour, as the help window says.
  if (button != kRight || !(modifiers & Qt::ShiftModifier)) return;
  // When the colour dialog is cancelled no colour comes back and the road keeps its colour.
  if (const std::optional<QColor> c = dialogs_->chooseColour(this, road_->roadColour())) road_->setRoadColour(*c);
}

void MainWindow::clearBackground() {
  // A cancelled "Save the road first?" leaves everything as it was; the recovery copy is written
  // before the clear so the unsaved road survives a crash during it.
  if (!maybeSaveRoad()) return;
  writeRecoveryCopy();
  history_->clearBackground();
  say("Cleared the background");
}

void MainWindow::setBackgroundDialog() {
  cd1_.startFolder = backgroundFolder();
  cd1_.filter = "Image (*.jpg)";
  cd1_.defaultSuffix = ".jpg";
  // The shipped roads, where they are not the folder saved roads go to.
  cd1_.places.clear();
  // The two folders are compared as files, not as strings, so the shipped folder is not offered
  // twice under another spelling.
  if (QFileInfo(roadFolder_) != QFileInfo(backgroundFolder())) cd1_.places << roadFolder_;
}

std::optional<QImage> MainWindow::pictureToUse(const QString& path) {
  const RoadPicture read = readRoadPicture(oculon_, path);
  if (read.picture.isNull()) {
    dialogs_->warn(this, "The picture was not loaded: " + read.problem + ".");
    return std::nullopt;
  }
  if (read.cutShort &&
      !dialogs_->ask(this,
                     fileName(path) + " is cut short: the file ends before the picture does, so its lower part "
                                      "would show grey. Load what there is?",
                     "Load", "Cancel"))
    return std::nullopt;
  const QSize room = roomForRoad();
  const QSize size = read.picture.size();
  // A picture that fits the room in both directions is used as read, with no question.
  if (size.width() <= room.width() && size.height() <= room.height()) return read.picture;
  // KeepAspectRatio shrinks by the smaller ratio: 3000 x 1000 into a room of 1500 x 900 gives 1500
  // x 500.
  const QSize fitted = size.scaled(room, Qt::KeepAspectRatio);
  // With no room at all (zero width or height) the fitted size is empty, and the picture is used
  // at full size without asking.
  if (fitted.isEmpty()) return read.picture;
  if (!dialogs_->ask(this,
                     QString("The picture is %1 x %2 pixels, larger than the screen leaves for the road. "
                             "Scale it to %3 x %4 to fit?")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(fitted.width())
                         .arg(fitted.height()),
                     "Scale to Fit", "Full Size"))
    return read.picture;
  return read.picture.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void MainWindow::loadBackground() {
  if (!maybeSaveRoad()) {
    road_->setFocus();
    return;
  }
  // The current directory is saved so that a picture that cannot be used leaves it unchanged.
  const QString before = QDir::currentPath();
  setBackgroundDialog();
  QDir::setCurrent(backgroundFolder());
  const QString name = dialogs_->openFile(this, cd1_);
  if (!name.isEmpty()) {
    cd1_.fileName = name;
    writeRecoveryCopy();  // reading a picture is the riskiest thing Roadmind does
    const std::optional<QImage> picture = pictureToUse(name);
    if (!picture) {
      // Leave the road, the window and the current directory as they were.
      QDir::setCurrent(before);
      road_->setFocus();
      return;
    }
    history_->loadBackground(*picture, fileName(name));
    // Only a picture that was accepted resizes the window; on success the current directory
    // becomes the program folder rather than the one saved.
    fitWindowToRoad(picture->size());
    QDir::setCurrent(programFolder_);
    road_->update();
    say(QString("Loaded the road %1, %2 x %3").arg(fileName(name)).arg(picture->width()).arg(picture->height()));
  }
  road_->setFocus();
}

bool MainWindow::saveBackground() {
  setBackgroundDialog();
  // The folder is created first, so the dialog and setCurrent have a place to start from even on a
  // first save.
  QDir().mkpath(backgroundFolder());
  QDir::setCurrent(backgroundFolder());
  const QString name = dialogs_->saveFile(this, cd1_);
  if (name.isEmpty()) return false;
  cd1_.fileName = name;
  // The path is made absolute while the background folder is still current, since the directory
  // changes right after the write.
  const QString path = QFileInfo(name).absoluteFilePath();
  oculon_.VXToJPEGFile(&trainer_.state().roadImage, QFile::encodeName(path).constData(), kJpegQuality);
  QDir::setCurrent(programFolder_);
  // The write returns nothing to check; success is known only from NX_LastFileError being empty
  // afterwards.
  const QString failure = QFile::decodeName(oculon_.NX_LastFileError());
  if (!failure.isEmpty()) {
    dialogs_->warn(this, "The background could not be saved: " + failure + ".");
    return false;
  }
  // Only after a good write is the road marked saved under its new name, the title redrawn and the
  // recovery copy renewed.
  history_->roadSaved(fileName(path));
  updateTitle();
  writeRecoveryCopy();
  say("Saved the road to " + path);
  return true;
}

void MainWindow::setKnowledgeDialog(const char* suffix) {
  cd1_.startFolder = programFolder_;
  cd1_.places.clear();
  // The file name is cleared so a road's name is never offered as a knowledge file.
  cd1_.fileName.clear();
  cd1_.filter = "Synaptra Knowledge (*.brn)";
  cd1_.defaultSuffix = suffix;
}

void MainWindow::loadKnowledge() {
  if (!maybeSaveKnowledge()) return;
  setKnowledgeDialog(".brn");
  const QString name = dialogs_->openFile(this, cd1_);
  if (name.isEmpty()) {
    // Cancelling the open dialog still resets the car through the trainer.
    trainer_.resetCar();
    return;
  }
  // The library takes any file for knowledge; one of another layout would
  // replace the network with rubbish.
  if (const std::optional<QString> problem = knowledgeFileProblem(oculon_, name)) {
    dialogs_->warn(this, "The knowledge was not loaded: " + *problem + ".");
    return;
  }
  writeRecoveryCopy();
  QString placesProblem;
  // A missing or unreadable list of lesson places does not stop the load; the knowledge is loaded
  // with whatever places were read and the problem is told afterwards.
  std::vector<LessonPlace> places = readLessonPlaces(name, placesProblem);
  history_->loadKnowledge(QFile::encodeName(name), fileName(name), std::move(places));
  const QString failure = QFile::decodeName(oculon_.NX_LastFileError());
  // A partly read file is kept in place; the person is only warned.
  if (!failure.isEmpty()) dialogs_->warn(this, "The knowledge was not read whole: " + failure + ".");
  // The problem is appended to the status bar's present message, so the load message stays in
  // sight.
  if (!placesProblem.isEmpty()) say(statusBar()->currentMessage() + "; " + placesProblem);
}

bool MainWindow::saveKnowledge() {
  setKnowledgeDialog("brn");
  const QString name = dialogs_->saveFile(this, cd1_);
  if (name.isEmpty()) return false;
  // The neuron count returned here is what the message reports: 1 gives "1 neuron", 3 gives "3
  // neurons".
  const int neurons = oculon_.NX_SaveBRN(QFile::encodeName(name).constData());
  const QString failure = QFile::decodeName(oculon_.NX_LastFileError());
  if (!failure.isEmpty()) {
    dialogs_->warn(this, "The knowledge could not be saved: " + failure + ".");
    return false;
  }
  // Lesson places are written only once the knowledge itself was saved.
  const QString placesFailure = writeLessonPlaces(name, oculon_.NX_Read(REG_COMMITTED), history_->lessons().places);
  history_->knowledgeSaved(fileName(name));
  updateTitle();
  writeRecoveryCopy();
  say(QString("Saved the knowledge to %1: %2 neuron%3").arg(name).arg(neurons).arg(neurons == 1 ? "" : "s"));
  // A failure to write the places still counts as a save: it warns and returns true.
  if (!placesFailure.isEmpty())
    dialogs_->warn(this, "The knowledge was saved, but the places of its lessons were not: " + placesFailure + ".");
  return true;
}

void MainWindow::viewKnowledge() {
  // One viewer is made and reused; if it is destroyed, viewer_ becomes null and the next call
  // makes a new one.
  if (!viewer_) {
    viewer_ = new NeuronViewer(oculon_);
    connect(viewer_, &NeuronViewer::neuronChosen, this, [this](int neuron) { selectLessonOfNeuron(neuron); });
  }
  viewer_->open(carPictures_);
  // The knowledge version shown is recorded so later changes to the network can be told apart from
  // it.
  viewerKnowledge_ = history_->knowledgeVersion();
}

std::vector<TestDriveRow> MainWindow::runTestDrive() {
  const bool wasRunning = timerRunning();
  // The timer is stopped for the drive and put back as it was, so the car does not step while the
  // network drives the shipped roads.
  setTimerRunning(false);
  writeRecoveryCopy();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  lastTestDrive_ = testDrive(oculon_, QFile::encodeName(roadFolder_).toStdString(), expertStyle());
  QApplication::restoreOverrideCursor();
  // The test drive recognised other views: the panel reads this one again.
  refreshPanelView();
  // The test drive window is made once; its compare request comes back to compareTestDrive.
  if (!testDriveWindow_) {
    testDriveWindow_ = new TestDriveWindow(this, oculon_);
    connect(testDriveWindow_, &TestDriveWindow::compareRequested, this, [this] { compareTestDrive(); });
  }
  // The style is kept so that a later comparison drives the second file the same way, even if the
  // option is changed in between.
  testDriveStyle_ = expertStyle();
  testDriveWindow_->showDrive(knowledgeTitle(), lastTestDrive_, {}, nullptr, testDriveStyle_);
  testDriveWindow_->show();
  testDriveWindow_->raise();
  setTimerRunning(wasRunning);
  road_->setFocus();
  return lastTestDrive_;
}

bool MainWindow::compareTestDrive() {
  // Comparison needs a window from an earlier test drive; without one nothing is asked.
  if (!testDriveWindow_) return false;
  setKnowledgeDialog(".brn");
  const QString name = dialogs_->openFile(testDriveWindow_, cd1_);
  if (name.isEmpty()) return false;
  if (const std::optional<QString> problem = knowledgeFileProblem(oculon_, name)) {
    dialogs_->warn(testDriveWindow_, "The knowledge was not driven: " + *problem + ".");
    return false;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::vector<TestDriveRow> second = testDriveFile(oculon_, QFile::encodeName(name).toStdString(),
                                                         QFile::encodeName(roadFolder_).toStdString(), testDriveStyle_);
  QApplication::restoreOverrideCursor();
  refreshPanelView();
  // The first drive is shown again, now beside the second, under its own title.
  testDriveWindow_->showDrive(knowledgeTitle(), lastTestDrive_, fileName(name), &second, testDriveStyle_);
  return true;
}

QString MainWindow::knowledgeTitle() const {
  // With no committed neurons the title is "the empty network", whatever name the knowledge has.
  if (oculon_.NX_Read(REG_COMMITTED) == 0) return "the empty network";
  const QString name = history_->knowledgeName().isEmpty() ? QString("untitled knowledge") : history_->knowledgeName();
  return history_->knowledgeUnsaved() ? name + " (with unsaved lessons)" : name;
}

QString MainWindow::play(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return path + ": " + file.errorString();
  QTextStream in(&file);
  for (int number = 1; !in.atEnd(); ++number) {
    // Text after '#' is dropped and runs of blanks become single spaces, so splitting on one space
    // gives clean words.
    const QString line = in.readLine().section('#', 0, 0).simplified();
    if (line.isEmpty()) continue;
    const QStringList words = line.split(' ');
    const QString where = QString("%1:%2: ").arg(path).arg(number);
    QList<int> numbers;
    // Every word after the first is read as a number; only "key" and "click" lines may have words
    // that are not numbers.
    for (qsizetype i = 1; i < words.size(); ++i) {
      bool ok = false;
      numbers << words[i].toInt(&ok);
      if (!ok && words[0] != "key" && words[0] != "click") return where + "\"" + words[i] + "\" is not a number";
    }
    if (words[0] == "key" && (words.size() == 2 || words.size() == 3)) {
      const QKeySequence key(words[1]);
      bool ok = true;
      const int count = words.size() == 3 ? words[2].toInt(&ok) : 1;
      // A key name that makes two or more keys, a count that is not a number, or a negative count
      // is refused; a count of 0 presses nothing.
      if (key.count() != 1 || !ok || count < 0) return where + "no key \"" + words.mid(1).join(' ') + "\"";
      for (int i = 0; i < count; ++i) keyPressed(key[0].key());
    } else if (words[0] == "paint" && numbers.size() >= 2 && numbers.size() % 2 == 0) {
      // "paint 10 20 30 40" moves the brush to (10, 20) and (30, 40), then releases at (30, 40),
      // ending one stroke; an odd count of numbers falls through to "cannot play".
      for (qsizetype i = 0; i < numbers.size(); i += 2) roadMouseMove(kRight, QPoint(numbers[i], numbers[i + 1]));
      roadMouseRelease(kRight, QPoint(numbers[numbers.size() - 2], numbers.back()));
    } else if (words[0] == "drag" && numbers.size() == 2) {
      // One move then a release at the same point: the drag records its start pose, so the drop is
      // one undo step.
      roadMouseMove(kLeft, QPoint(numbers[0], numbers[1]));
      roadMouseRelease(kLeft, QPoint(numbers[0], numbers[1]));
    } else if (words[0] == "click" && words.size() == 2) {
      // A button or an option of the window, or a menu entry, by its name.
      if (auto* b = findChild<QAbstractButton*>(words[1])) b->click();
      else if (auto* a = findChild<QAction*>(words[1])) a->trigger();
      else return where + "no button or menu entry \"" + words[1] + "\"";
    } else {
      // An unknown first word, or the wrong number of words for it, stops playing at this line;
      // the lines before it have already been played.
      return where + "cannot play \"" + line +
             "\": lines are \"key NAME [COUNT]\", \"paint X Y [X Y ...]\", \"drag X Y\" or \"click NAME\"";
    }
  }
  // An empty string means every line was played.
  return {};
}

}  // namespace roadmind
