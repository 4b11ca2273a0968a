/*
 * Runs the trainer's main window: a column of controls placed in twips, a scrolling road canvas
 * beside it, three docks (network panel, lesson list, progress chart) and the menus. trainer_ is
 * built with a reference to the window, which supplies the display members further down
 * (showHeading, placeCar, setOutline, stepTaken and the rest). Keys reach trainer_ through an
 * application-wide event filter before the focused control gets them. Every index change of the
 * undo stack runs historyChanged, which redraws the field choice, lessons, panel, title and score
 * and arms a timer that writes a recovery copy. start must follow construction: it installs the
 * filter, loads road and knowledge, and offers work an earlier run left behind.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <optional>

#include "app/fitted_text.h"
#include "app/key_codes.h"
#include "app/lesson_files.h"
#include "app/road_files.h"
#include "app/road_shapes.h"
#include "app/startup_files.h"

namespace roadmind {

namespace {

// Places are designed in twips: 15 make one pixel.
QRect twips(int left, int top, int width, int height) { return QRect(left / 15, top / 15, width / 15, height / 15); }

// The road area's corner in the window's client area.
const QPoint kRoadAt(2250 / 15, 135 / 15);

// Unsaved work is copied this long after its first change.
constexpr int kRecoveryDelayMs = 3000;

// A screen this tall holds the demonstration road with the lesson list and
// the progress chart below it.
constexpr int kRoomForDocksBelow = 900;

// forgetEdgeMessage compares the status bar's current text with this exact string, so any change
// here must keep the two identical or the message will never be cleared.
const char* const kAtEdge = "The car ran into the edge of the picture and stays there: drag it back onto the road";

// The controls were designed for small type.
QFont controlFont() { return designFont(8); }

// The text is always centred vertically, whatever horizontal alignment is given. The label belongs
// to parent, and most callers drop the returned pointer.
QLabel* label(QWidget* parent, const char* text, QRect place, Qt::Alignment align, bool transparent) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(place);
  l->setAlignment(align | Qt::AlignVCenter);
  if (transparent) l->setAttribute(Qt::WA_TranslucentBackground);
  fitFont(l, controlFont());
  return l;
}

// The display boxes are read-only and found again later by name through text(), so the names given
// here must match the ones used in showHeading, showCorrection, showSpeed and showNeurons.
QLineEdit* textBox(QWidget* parent, const char* name, QRect place, bool frame = true) {
  auto* t = new QLineEdit(parent);
  t->setObjectName(name);
  t->setGeometry(place);
  t->setAlignment(Qt::AlignCenter);
  t->setReadOnly(true);
  t->setFrame(frame);
  t->setFocusPolicy(Qt::ClickFocus);
  return t;
}

// colour is placed into the style sheet as written, so any Qt colour expression works; for example
// "rgb(255, 255, 0)" gives the yellow Step button.
QPushButton* button(QWidget* parent, const char* name, const char* caption, QRect place, const char* colour = nullptr) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setGeometry(place);
  if (colour) b->setStyleSheet(QString("QPushButton { background-color: %1; }").arg(colour));
  // A click leaves the keyboard with the road, so that Space and the arrows
  // keep their one meaning; Tab still reaches the button.
  b->setFocusPolicy(Qt::TabFocus);
  fitFont(b, controlFont());
  return b;
}

// The whole style sheet is passed in. Tab focus only, as with the buttons, so a click leaves the
// keys with the road.
QRadioButton* option(QWidget* parent, const char* name, const char* caption, QRect place, const char* style) {
  auto* o = new QRadioButton(caption, parent);
  o->setObjectName(name);
  o->setGeometry(place);
  o->setStyleSheet(style);
  o->setFocusPolicy(Qt::TabFocus);
  fitFont(o, controlFont());
  return o;
}

// Only the last part of the path is kept, for example "/data/roads/track.png" gives "track.png";
// history_ keeps road and knowledge names in this form.
QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

// With no dialogs given, the window makes and owns a WidgetDialogs. dialogs_ is initialised from
// ownDialogs_.get(), and members initialise in declaration order, so ownDialogs_ must stay
// declared before dialogs_. An empty roadFolder falls back to background_images under the program
// folder.
MainWindow::MainWindow(OculonBinding& oculon, const QString& programFolder, const QString& templateFolder,
                       const QVector<QPixmap>& carPictures, Dialogs* dialogs, const QString& roadFolder)
    : oculon_(oculon),
      programFolder_(programFolder),
      templateFolder_(templateFolder),
      roadFolder_(roadFolder.isEmpty() ? programFolder + "/background_images" : roadFolder),
      carPictures_(carPictures),
      trainer_(oculon, *this),
      ownDialogs_(dialogs == nullptr ? std::make_unique<WidgetDialogs>() : nullptr),
      dialogs_(dialogs == nullptr ? ownDialogs_.get() : dialogs),
      panelModel_(oculon) {
  setObjectName("frmMain");
  // Must come before history_ is made: buildControls creates road_, which the EditHistory
  // constructor below dereferences.
  buildControls();
  panel_ = new NetworkPanel(this);
  addDockWidget(Qt::RightDockWidgetArea, panel_);
  // refreshPanel returns at once while the panel is hidden, so a hidden panel goes stale and is
  // brought up to date here when it shows again.
  connect(panel_, &QDockWidget::visibilityChanged, this, [this](bool shown) {
    if (shown) refreshPanel();
  });
  // The panel keeps the whole height on the right; the lessons and the
  // chart go under the road.
  setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
  lessonList_ = new LessonList(this);
  progress_ = new ProgressChart(this);
  addDockWidget(Qt::BottomDockWidgetArea, lessonList_);
  addDockWidget(Qt::BottomDockWidgetArea, progress_);
  splitDockWidget(lessonList_, progress_, Qt::Horizontal);
  // Below the road where the screen leaves room for them; elsewhere the
  // View menu shows them.
  const bool roomBelow = screen() == nullptr || screen()->availableGeometry().height() >= kRoomForDocksBelow;
  lessonList_->setVisible(roomBelow);
  progress_->setVisible(roomBelow);
  connect(lessonList_, &LessonList::lessonChosen, this, [this](int index) { goToLesson(index); });
  // The list and the chart skip their reads while hidden, so each one catches up when it becomes
  // visible.
  connect(lessonList_, &QDockWidget::visibilityChanged, this, [this](bool shown) {
    if (shown) refreshLessons();
  });
  connect(progress_, &QDockWidget::visibilityChanged, this, [this](bool shown) {
    if (shown) refreshLessons();
  });
  history_ = std::make_unique<EditHistory>(oculon_, trainer_, *road_);
  // The trainer's lessons are carried out through history_, which keeps the lesson record that the
  // list, the chart and the score read.
  trainer_.setLessonRunner([this] { history_->lesson(); });
  history_->setReporter([this](const QString& line) { say(line); });
  // indexChanged fires on each push, undo and redo, so one handler keeps every view in step with
  // the history.
  connect(&history_->stack(), &QUndoStack::indexChanged, this, [this] { historyChanged(); });
  // Needs history_ for the undo and redo actions and the three docks for their view toggles, so it
  // must stay after both.
  buildMenus();
  statusBar()->setFont(controlFont());
  scoreLabel_ = new QLabel(this);
  scoreLabel_->setObjectName("Score");
  scoreLabel_->setToolTip(
      "Since the car was last put down: laps driven, views the network did not know, "
      "driving steps that left the car off the road, and the lessons of this network");
  statusBar()->addPermanentWidget(scoreLabel_);
  // Stays until a copy is written again: the messages that follow do not
  // cover it.
  recoveryWarning_ = new QLabel(this);
  recoveryWarning_->setObjectName("RecoveryWarning");
  recoveryWarning_->setStyleSheet("color: rgb(200, 0, 0); font-weight: bold;");
  recoveryWarning_->hide();
  statusBar()->addPermanentWidget(recoveryWarning_);
  // 66 ms gives about fifteen driving steps a second while Run is on.
  timer_.setInterval(66);
  connect(&timer_, &QTimer::timeout, this, [this] { trainer_.timerTick(); });
  // Single-shot, and historyChanged starts it only when it is not already running. A burst of
  // changes therefore gives one copy three seconds after its first change, and later changes do
  // not postpone it.
  recoveryTimer_.setSingleShot(true);
  recoveryTimer_.setInterval(kRecoveryDelayMs);
  connect(&recoveryTimer_, &QTimer::timeout, this, [this] { writeRecoveryCopy(); });
  // 390 and 1425 twips are 26 and 95 pixels.
  move(390 / 15, 1425 / 15);
  updateTitle();
  showScore();
  // Sizes the window for the empty road before start loads a picture and fits it again.
  fitWindowToRoad(road_->size());
}

MainWindow::~MainWindow() {
  // start installed the filter on the whole application; removing it stops key and resize events
  // from reaching a window that is being destroyed.
  qApp->removeEventFilter(this);
  // The undo stack clears itself as it goes, after the panel's model.
  disconnect(&history_->stack(), nullptr, this, nullptr);
  // Gone without a crash: there is nothing to bring back.
  if (recovery_) recovery_->remove();
}

// Lays the controls out at fixed places in twips on a light blue client widget. The road area is
// the only part that follows the window's size.
void MainWindow::buildControls() {
  auto* c = new QWidget(this);
  c->setObjectName("client");
  c->setAutoFillBackground(true);
  QPalette pal = c->palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 255));
  c->setPalette(pal);
  c->setFont(controlFont());
  setCentralWidget(c);
  // The controls' column stays whole; the road scrolls beside it.
  c->setMinimumSize(kRoadAt.x() + 160, 9090 / 15 + 8);

  auto* image1 = new QLabel(c);
  image1->setObjectName("Image1");
  image1->setScaledContents(true);
  image1->setPixmap(QPixmap(templateFolder_ + "/racecar.gif"));
  // 405, 900, 1200 and 1080 twips give 27, 60, 80 and 72 pixels.
  image1->setGeometry(twips(405, 900, 1200, 1080));

  label(c, "Heading", twips(540, 2145, 645, 270), Qt::AlignRight, false);
  textBox(c, "TxtHeadingCurrent", twips(1320, 2130, 780, 285));
  label(c, "Correction", twips(450, 2490, 735, 255), Qt::AlignRight, true);
  textBox(c, "TxtCorrection", twips(1320, 2490, 780, 285));
  label(c, "Speed", twips(720, 3000, 465, 195), Qt::AlignLeft, true);
  QLineEdit* speed = textBox(c, "TxtSpeed", twips(1320, 3000, 780, 285));
  speed->setStyleSheet("color: black; background-color: white;");
  // Only the starting text; showSpeed replaces it.
  speed->setText("60");

  QPushButton* straight = button(c, "CmdStraight", "Straight <0>", twips(750, 3345, 1365, 420));
  straight->setToolTip("Clears the correction: the next lesson teaches straight on (key 0)");
  // Goes through keyPressed exactly as the 0 key does, so the click also shows the lesson preview.
  connect(straight, &QPushButton::clicked, this, [this] { keyPressed(Qt::Key_0); });
  connect(button(c, "CmdStep", "Step <Space>", twips(750, 3840, 1365, 420), "rgb(255, 255, 0)"), &QPushButton::clicked,
          this, [this] { trainer_.stepClicked(); });
  connect(button(c, "CmdRun", "Run   </>", twips(735, 4395, 1380, 420), "rgb(0, 255, 0)"), &QPushButton::clicked, this,
          [this] { trainer_.runClicked(); });
  connect(button(c, "CmdStop", "Stop  </>", twips(735, 4950, 1380, 420), "rgb(255, 0, 0)"), &QPushButton::clicked, this,
          [this] { trainer_.stopClicked(); });

  label(c, "Neurons", twips(495, 5700, 735, 255), Qt::AlignLeft, true);
  textBox(c, "TxtNeurons", twips(1350, 5685, 750, 285), false);
  // The copy is written first, so work that has not been saved is on disk before the network
  // forgets it (when recovery copies are kept).
  connect(button(c, "Forget", "Forget", twips(1335, 6000, 780, 420)), &QPushButton::clicked, this, [this] {
    writeRecoveryCopy();
    history_->forget();
  });

  auto* frame2 = new QGroupBox("Driving style", c);
  frame2->setObjectName("Frame2");
  frame2->setGeometry(twips(240, 6615, 1800, 1095));
  fitFont(frame2, controlFont());
  // Index 0 is Trainee, index 1 Expert; only Expert's toggle is watched, because one signal per
  // change is enough to redraw the panel.
  drive_[0] = option(frame2, "optDrive0", "Trainee", twips(225, 345, 1335, 255), "background-color: rgb(0, 255, 0);");
  drive_[0]->setChecked(true);
  drive_[1] = option(frame2, "optDrive1", "Expert", twips(240, 720, 1335, 255),
                     "background-color: rgb(255, 0, 0); color: white;");
  // The panel answers as the next step would, in the style chosen.
  connect(drive_[1], &QRadioButton::toggled, this, [this] { refreshPanelView(); });

  connect(button(c, "ClearScreen", "Clear background", twips(293, 7935, 1695, 495)), &QPushButton::clicked, this,
          [this] { clearBackground(); });

  label(c, "Largest field", twips(293, 8490, 1695, 240), Qt::AlignLeft, true);
  largestField_ = new QComboBox(c);
  largestField_->setObjectName("MaxField");
  largestField_->setGeometry(twips(293, 8730, 1695, 360));
  // Chosen with the mouse: typed digits and Enter stay the trainer's keys.
  largestField_->setFocusPolicy(Qt::NoFocus);
  largestField_->setToolTip(
      "The largest influence field a new neuron takes. The first lessons of an empty network take it "
      "whole, so a large one makes nearly every view known; a smaller one leaves unfamiliar views "
      "unknown (?\?), where Trainee stops and you can teach. Forget keeps it.");
  // Powers of two from 32768 down to 256, each item holding its number as data; showLargestField
  // adds any other value it reads.
  for (int field : {32768, 16384, 8192, 4096, 2048, 1024, 512, 256})
    largestField_->addItem(QString::number(field), field);
  // activated fires only on the user's choice and not on setCurrentIndex, so showLargestField can
  // set the box without writing the register again.
  connect(largestField_, &QComboBox::activated, this, [this](int index) {
    const int field = largestField_->itemData(index).toInt();
    // The chosen field goes to both the trainer and the network's register, so the two keep the
    // same value.
    trainer_.setLargestField(static_cast<uint16_t>(field));
    oculon_.NX_Write(REG_MAX_INFLUENCE_FIELD, static_cast<uint16_t>(field));
    say(QString("Largest field %1: new neurons take fields of at most %1").arg(field));
    refreshPanel();
  });

  roi_ = new RegionBox(c);
  roi_->setObjectName("ROI");
  // 615 and 180 twips give 41 and 12 pixels.
  roi_->move(615 / 15, 180 / 15);
  roadArea_ = new QScrollArea(c);
  roadArea_->setObjectName("RoadArea");
  roadArea_->setFrameShape(QFrame::NoFrame);
  roadArea_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  roadArea_->setFocusPolicy(Qt::NoFocus);
  road_ = new RoadCanvas(roadArea_);
  road_->setObjectName("Road");
  roadArea_->setWidget(road_);
  // eventFilter sees the client's Resize events and calls placeRoadArea from them.
  c->installEventFilter(this);  // the road area follows the window's size
  placeRoadArea();
  // The canvas reports mouse activity through these callbacks and not through signals.
  road_->onMove = [this](int buttons, QPoint at) { roadMouseMove(buttons, at); };
  road_->onRelease = [this](int button, QPoint at) { roadMouseRelease(button, at); };
  road_->onPress = [this](int button, Qt::KeyboardModifiers m) { roadMousePress(button, m); };
}

// Fills the client from kRoadAt to its bottom-right corner; for example an 800 by 600 client gives
// a 650 by 591 area at (150, 9).
void MainWindow::placeRoadArea() {
  const QWidget* c = centralWidget();
  roadArea_->setGeometry(QRect(kRoadAt, QSize(c->width() - kRoadAt.x(), c->height() - kRoadAt.y())));
}

// Gives the space left on the screen for the road. Without a screen it returns 32768 each way,
// which is effectively no limit. Before the window is shown, a 16 by 48 frame is assumed.
QSize MainWindow::roomForRoad() {
  const QScreen* s = screen();
  if (s == nullptr) return QSize(1 << 15, 1 << 15);
  const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(16, 48);
  // The layout is brought up to date first, so the difference between window and client sizes
  // covers the current menu, status bar and docks.
  layout()->activate();
  const QSize decorations = size() - centralWidget()->size();
  return s->availableGeometry().size() - frame - decorations - QSize(kRoadAt.x(), kRoadAt.y());
}

void MainWindow::fitWindowToRoad(QSize road, bool withinScreen) {
  // The road area shows the whole road when the client area holds it beside
  // the controls' column; the menu, the status bar and the panel lie
  // around the client area.
  layout()->activate();
  const QSize decorations = size() - centralWidget()->size();
  // For example a 640 by 480 road needs 790 by 489; the client's minimum of 310 by 614 raises this
  // to 790 by 614, and the decorations are added on top.
  QSize inner = (QSize(kRoadAt.x(), kRoadAt.y()) + road).expandedTo(centralWidget()->minimumSize()) + decorations;
  const QScreen* s = screen();
  if (s != nullptr && withinScreen) {
    // Before the window is shown its frame is unknown: leave room for a
    // usual one.
    const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(16, 48);
    const QRect room = s->availableGeometry();
    inner = inner.boundedTo(room.size() - frame);
    resize(inner);
    // The whole window on the screen.
    const QRect at = frameGeometry();
    const QSize outer = inner + frame;
    // The std::max keeps each upper bound at or above the lower one, which std::clamp requires; a
    // window larger than the room is placed at the room's top-left corner.
    move(std::clamp(at.left(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())),
         std::clamp(at.top(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
  } else {
    resize(inner);
  }
  // Applies the new size at once, so the client's Resize event places the road area before the
  // caller continues.
  layout()->activate();
}

void MainWindow::buildMenus() {
  // Adds a menu entry with its object name, shortcuts and handler; the handler is a lambda, which
  // is why the parameter is generic.
  auto entry = [this](QMenu* menu, const char* name, const char* caption, auto handler, QList<QKeySequence> keys = {}) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setShortcuts(keys);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  QMenu* file = menuBar()->addMenu("File");
  file->setObjectName("mnuFile");
  entry(file, "mnuLoadBackground", "Load Background", [this] { loadBackground(); });
  entry(file, "mnuSaveBackground", "Save Background", [this] { saveBackground(); },
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
  entry(file, "mnuLoadKn", "Load Knowledge", [this] { loadKnowledge(); }, {QKeySequence::Open});
  entry(file, "mnuSaveKn", "Save Knowledge", [this] { saveKnowledge(); }, {QKeySequence::Save});
  file->addSeparator();
  entry(file, "mnuExit", "Exit", [this] { exitApplication(); }, {QKeySequence::Quit});

  QMenu* edit = menuBar()->addMenu("Edit");
  edit->setObjectName("mnuEdit");
  // The stack's own actions enable themselves only when there is something to undo or redo, and
  // put the command's text after the prefix.
  QAction* undo = history_->stack().createUndoAction(this, "Undo");
  undo->setObjectName("mnuUndo");
  undo->setShortcuts({QKeySequence::Undo});
  QAction* redo = history_->stack().createRedoAction(this, "Redo");
  redo->setObjectName("mnuRedo");
  redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  edit->addAction(undo);
  edit->addAction(redo);

  QMenu* show = menuBar()->addMenu("View");
  show->setObjectName("mnuShow");
  // The toggle actions follow each dock's visibility, including when a dock's own close button
  // hides it.
  QAction* panel = panel_->toggleViewAction();
  panel->setText("Network Panel");
  panel->setObjectName("mnuNetworkPanel");
  show->addAction(panel);
  QAction* lessons = lessonList_->toggleViewAction();
  lessons->setText("Lesson List");
  lessons->setObjectName("mnuLessonList");
  show->addAction(lessons);
  QAction* progress = progress_->toggleViewAction();
  progress->setText("Progress Chart");
  progress->setObjectName("mnuProgressChart");
  show->addAction(progress);
  QAction* marks = show->addAction("Lesson Marks");
  marks->setObjectName("mnuLessonMarks");
  marks->setCheckable(true);
  marks->setChecked(road_->lessonMarksShown());
  connect(marks, &QAction::toggled, road_, &RoadCanvas::setLessonMarksShown);
  QAction* ghost = show->addAction("Next Step");
  ghost->setObjectName("mnuNextStep");
  ghost->setToolTip("A faint car where the next step goes with the lesson Enter would teach");
  ghost->setCheckable(true);
  ghost->setChecked(ghostShown_);
  // The flag is read by updateGhost, which is called at once so the road changes without waiting
  // for a step.
  connect(ghost, &QAction::toggled, this, [this](bool on) {
    ghostShown_ = on;
    updateGhost();
  });

  QMenu* drive = menuBar()->addMenu("Drive");
  drive->setObjectName("mnuDrive");
  entry(drive, "mnuTestDrive", "Test Drive", [this] { runTestDrive(); }, {QKeySequence(Qt::CTRL | Qt::Key_T)});

  QMenu* view = menuBar()->addMenu("Help");
  view->setObjectName("mnuView");
  entry(view, "mnuViewKn", "View Knowledge", [this] { viewKnowledge(); });
  // F1 also from the help window and the neuron viewer.
  entry(view, "mnuHelp", "Help (or F1)", [this] { showHelp(); }, {QKeySequence::HelpContents})
      ->setShortcutContext(Qt::ApplicationShortcut);
  // showHelp runs first so help_ exists and is in front before it switches to the guide.
  entry(view, "mnuGuide", "How Roadmind Learns", [this] {
    showHelp();
    help_->showGuide();
  });
}

// Until this is called recovery_ stays empty, and every recovery step (timer, copy, removal,
// offer) is skipped.
void MainWindow::keepRecoveryCopies(const QString& root) {
  recovery_ = std::make_unique<RecoveryCopy>(root);
  if (!recovery_->usable()) showRecoveryFailure("the recovery folder " + recovery_->folder() + " cannot be made");
}

// Each write passes its result here, so an empty failure after a good write hides a warning left
// from an earlier failure.
void MainWindow::showRecoveryFailure(const QString& failure) {
  if (failure.isEmpty()) {
    recoveryWarning_->hide();
    return;
  }
  recoveryWarning_->setText("No recovery copy");
  recoveryWarning_->setToolTip("Unsaved work is not copied, so a crash would lose it: " + failure +
                               ". Save the lessons and the road to keep them.");
  recoveryWarning_->show();
  say("No recovery copy: " + failure);
}

// Call once after construction. A picture passed in is used instead of reading the background
// file, but the file's name still names the road. Empty paths fall back to the demonstration road
// and knowledge.
void MainWindow::start(const QString& backgroundFile, const QString& knowledgeFile, std::optional<QImage> picture) {
  // Key preview: the window sees every key before the control with the focus.
  qApp->installEventFilter(this);
  // Starts with no remembered key.
  trainer_.state().lastKey = 0;
  trainer_.state().templateFolder = templateFolder_.toStdString();
  // Made here and kept; showHelp reuses it and only creates one if it is missing.
  help_ = new HelpWindow(this, templateFolder_);
  help_->show();
  const QString background = backgroundFile.isEmpty() ? demoBackgroundPath(programFolder_) : backgroundFile;
  QString roadName;
  const bool named = picture.has_value();
  if (named || QFileInfo::exists(background)) {
    RoadPicture read = named ? RoadPicture{std::move(*picture), {}, false} : readRoadPicture(oculon_, background);
    // The optional is emptied once its picture has been moved out.
    picture.reset();
    const QSize size = read.picture.size();
    // A picture that cannot be read leaves the road and its name unchanged, with no message.
    if (!read.picture.isNull()) {
      road_->setPicture(std::move(read.picture));  // a large picture is not copied
      fitWindowToRoad(size);
      roadName = fileName(background);
      if (read.cutShort) startDoubts_ << background + " is cut short: the file ends before the picture does";
    }
  }
  const QString knowledge = knowledgeFile.isEmpty() ? demoKnowledgePath(programFolder_) : knowledgeFile;
  // Knowledge that the library's check refuses is left out, as a missing
  // file is.
  const bool usable = QFileInfo::exists(knowledge) && !knowledgeFileProblem(oculon_, knowledge);
  history_->roadSaved(roadName);  // before the car is placed: the lap counter goes by the road
  // nullptr tells the trainer there is no knowledge to load; the name and the lesson places follow
  // the same choice just below.
  trainer_.start(usable ? QFile::encodeName(knowledge).constData() : nullptr);
  history_->knowledgeSaved(usable ? fileName(knowledge) : QString());
  QString placesProblem;
  // The lesson places are read from the same knowledge file; a problem comes back in placesProblem
  // and the places still found are used.
  history_->startLessons(usable ? readLessonPlaces(knowledge, placesProblem) : std::vector<LessonPlace>{});
  if (!placesProblem.isEmpty()) startDoubts_ << placesProblem;
  showLargestField();
  refreshLessons();
  refreshPanel();
  updateTitle();
  road_->setFocus();
  // All doubts from start appear as one status message, joined by "; ".
  if (!startDoubts_.isEmpty()) say(startDoubts_.join("; "));
  // Comes after everything is loaded, so work that is brought back replaces what start has just
  // set up.
  if (recovery_) offerLeftBehindWork();
}

void MainWindow::offerLeftBehindWork() {
  // Each set of left-behind work is asked about in turn and discarded afterwards, whether it was
  // brought back or not, so it is offered only once. The wording follows the count, for example
  // "the lessons (1 neuron)" or "the lessons (3 neurons)".
  for (const RecoveredWork& work : recovery_->leftBehind()) {
    QStringList parts;
    if (work.knowledge)
      parts << QString("the lessons (%1 neuron%2)").arg(work.details.neurons).arg(work.details.neurons == 1 ? "" : "s");
    if (work.road) parts << "the road";
    const QString question =
        "Roadmind ended without saving " + parts.join(" and ") + ". Bring back the work as it was?";
    if (dialogs_->ask(this, question, "Bring Back", "Discard") && restoreWork(work)) {
      say("Brought back " + parts.join(" and ") + " as they were; save them to keep them");
      // Copies the restored work into this run's recovery copy at once, before the old one is
      // discarded just below.
      writeRecoveryCopy();
    }
    RecoveryCopy::discard(work);
  }
}

// Both checks, the road's file and the knowledge's, come before anything is changed, so a false
// return leaves the window as it was.
bool MainWindow::restoreWork(const RecoveredWork& work) {
  QImage road;
  if (work.road && !road.load(work.roadFile(), "PNG")) {
    dialogs_->warn(this, "The road could not be brought back: " + work.roadFile() + " cannot be read.");
    return false;
  }
  if (work.knowledge) {
    if (const std::optional<QString> problem = knowledgeFileProblem(oculon_, work.knowledgeFile())) {
      dialogs_->warn(this, "The lessons could not be brought back: " + *problem + ".");
      return false;
    }
    // The count returned by the load is cast to int16_t and handed to the trainer as its committed
    // count.
    trainer_.setCommittedCount(
        static_cast<int16_t>(oculon_.NX_LoadBRN(QFile::encodeName(work.knowledgeFile()).constData())));
    history_->restoredKnowledge(work.details.knowledgeName, work.details.lessons);
    // The marks go with the places where those were kept (copies of an
    // earlier version kept the marks alone).
    if (work.details.lessons.places.empty()) road_->setLessonMarks(work.details.marks);
  }
  if (work.road) {
    road_->setPicture(road);
    fitWindowToRoad(road.size());
    history_->restoredRoad(work.details.roadName);
  }
  // What came before the crash cannot be undone into.
  history_->stack().clear();
  // The trainer takes the restored road picture before the car is put back on it.
  trainer_.captureRoad();
  trainer_.resetCar();
  historyChanged();
  return true;
}

void MainWindow::keyPressed(int qtKey) {
  const int16_t code = keyCode(qtKey);
  // The lap counter is told about Backspace before the trainer handles the key.
  if (code == keys::kBackspace && laps_) laps_->backedUp();
  // Read before keyDown, since Escape stops the timer; the message is shown only if a run was
  // actually stopped.
  const bool running = timerRunning();
  trainer_.keyDown(code);
  // Left, right and 0 choose the lesson Enter would teach, so the status bar previews it; the flag
  // tells the preview whether the network is still empty.
  if (code == keys::kLeft || code == keys::kRight || code == keys::kZero) {
    const AppState& s = trainer_.state();
    say(QString::fromStdString(
        lessonPreview(trainer_.lessonCategory(), s.committedCount == 0, trainer_.viewOffPicture())));
  }
  if (code == keys::kEscape && running) say("Stopped (Escape)");
}

// Called after each driving step. The score counts since the car was last placed; if no car has
// been placed yet, the lap counter is built from the current position first.
void MainWindow::stepTaken() {
  const AppState& s = trainer_.state();
  if (trainer_.lastStepUnknown()) ++score_.unknownViews;
  if (!carOnRoad(s)) ++score_.offRoad;
  if (!laps_) carPlaced();
  const bool lap = laps_->passed(s.carX, s.carY);
  if (lap) ++score_.laps;
  showScore();
  history_->countStep(lap, trainer_.lastStepUnknown(), !carOnRoad(s));
  if (progress_->isVisibleTo(this)) progress_->showProgress(history_->lessons());
  showViewPlace();
  // The panel is read only while shown; refreshPanel catches it up when it reappears.
  if (!panelShown()) return;
  panelModel_.readStep(s.featureVector);
  panel_->showReading(panelModel_.reading());
}

void MainWindow::viewChanged() {
  showViewPlace();
  refreshPanelView();
}

void MainWindow::carAtEdge() {
  beep();
  say(kAtEdge);
}

// The edge band is 20 pixels wide; on a 640-wide road, carX 625 counts as at the edge (625 >= 620)
// and 600 does not. Another message in the status bar is left alone.
void MainWindow::forgetEdgeMessage() {
  const AppState& s = trainer_.state();
  const int w = s.roadImage.width, h = s.roadImage.height;
  const bool atEdge = s.carX <= 20 || s.carY <= 20 || s.carX >= w - 20 || s.carY >= h - 20;
  if (!atEdge && statusBar()->currentMessage() == kAtEdge) statusBar()->clearMessage();
}

// Resets the score and rebuilds the lap counter for the car's new place.
void MainWindow::carPlaced() {
  score_ = {};
  const AppState& s = trainer_.state();
  // On a shipped road, standing at its start, the car goes by the road's
  // checkpoints; anywhere else a lap ends back where it was put down.
  const RoadShape* shape =
      shippedRoad(QFileInfo(history_ ? history_->roadName() : QString()).completeBaseName().toStdString());
  // The picture must have the shape's exact size and the car must stand on the start rounded
  // half-to-even; any difference falls back to a one-point lap.
  const bool atStart = shape != nullptr && road_->picture().size() == QSize(shape->width, shape->height) &&
                       s.carX == roundHalfEven(startPosition(*shape).x) &&
                       s.carY == roundHalfEven(startPosition(*shape).y);
  if (atStart) laps_.emplace(checkpoints(*shape));
  else laps_.emplace(std::vector<CircuitPoint>{{double(s.carX), double(s.carY), double(s.heading)}});
  showScore();
}

QString MainWindow::scoreText() const {
  // history_ is checked because the score may be drawn before history_ exists.
  const int lessons = history_ ? history_->lessons().given : 0;
  return QString("Laps %1 | unknown views %2 | steps off the road %3 | lessons %4")
      .arg(score_.laps)
      .arg(score_.unknownViews)
      .arg(score_.offRoad)
      .arg(lessons);
}

void MainWindow::showScore() {
  if (scoreLabel_ != nullptr) scoreLabel_->setText(scoreText());
}

// Sets the box from the network's register, so loads and undos show the field actually in force. A
// value missing from the list, for example 1000, is added at the end and chosen.
void MainWindow::showLargestField() {
  // The network's own: a load brings the file's, an undo the one before.
  const uint16_t field = oculon_.NX_Read(REG_MAX_INFLUENCE_FIELD);
  trainer_.setLargestField(field);
  int index = largestField_->findData(int{field});
  if (index < 0) {
    largestField_->addItem(QString::number(field), int{field});
    index = largestField_->count() - 1;
  }
  largestField_->setCurrentIndex(index);
}

// The neurons' fields are read only when the list is visible, but the road's selected mark always
// follows the list's selection.
void MainWindow::refreshLessons() {
  if (lessonList_->isVisibleTo(this)) {
    const std::vector<FieldAndCategory> neurons = readFieldsAndCategories(oculon_, oculon_.NX_Read(REG_COMMITTED));
    lessonList_->showLessons(history_->lessons().places, neurons);
  }
  road_->setSelectedMark(lessonList_->selectedLesson());
  if (progress_->isVisibleTo(this)) progress_->showProgress(history_->lessons());
}

void MainWindow::selectLesson(int index) {
  lessonList_->selectLesson(index);
  road_->setSelectedMark(index);
}

// Searches from the newest lesson: the newest one that made the neuron wins; otherwise the newest
// that only reached it; -1 if none. With places for neuron 3 at 0 (made), 1 and 2 (not made),
// index 2 is held until index 0 replaces it.
void MainWindow::selectLessonOfNeuron(int neuron) {
  const std::vector<LessonPlace>& places = history_->lessons().places;
  int found = -1;
  for (int i = static_cast<int>(places.size()) - 1; i >= 0; --i) {
    if (places[i].neuron != neuron) continue;
    if (places[i].made) {
      found = i;
      break;
    }
    if (found < 0) found = i;
  }
  selectLesson(found);
}

void MainWindow::goToLesson(int index) {
  const std::vector<LessonPlace>& places = history_->lessons().places;
  // Indexes outside the lesson list are ignored.
  if (index < 0 || index >= static_cast<int>(places.size())) return;
  const LessonPlace place = places[index];
  // The pose from before the jump is given to history_ below, so the move can be undone like a
  // drag.
  const CarPose before = trainer_.pose();
  AppState& s = trainer_.state();
  s.carX = place.viewX;
  s.carY = place.viewY;
  s.heading = place.viewHeading;
  trainer_.moveCar(s.heading, 0, false);
  // As a car put down there: the view is the one the lesson was given.
  s.carPlaced = true;
  trainer_.extractFeatureVector();
  trainer_.showValues();
  carPlaced();
  history_->carDragged(before);
  selectLesson(index);
  if (place.neuron >= 0) {
    // A lesson tied to a neuron also opens the viewer and goes to that neuron.
    viewKnowledge();
    viewer_->showNeuronAt(place.neuron);
  }
  // For example: "Lesson 4 was taught here, heading 90°: it made neuron 2"; a lesson with no
  // neuron ends after the heading.
  say(QString("Lesson %1 was taught here, heading %2°%3")
          .arg(place.number)
          .arg(place.viewHeading)
          .arg(place.neuron < 0 ? QString()
               : place.made     ? QString(": it made neuron %1").arg(place.neuron)
                                : QString(": neuron %1 already knew the view").arg(place.neuron)));
  road_->setFocus();
}

void MainWindow::historyChanged() {
  showLargestField();
  refreshLessons();
  // The viewer is rebuilt only when the knowledge version moved, so undoing a road change does not
  // redraw it.
  if (viewer_ && history_->knowledgeVersion() != viewerKnowledge_) viewer_->updatePanel();
  viewerKnowledge_ = history_->knowledgeVersion();
  refreshPanel();
  updateTitle();
  showScore();
  // Arms the delayed copy only if it is not already waiting, so the delay counts from the first of
  // several changes.
  if (recovery_ && !recoveryTimer_.isActive()) recoveryTimer_.start();
}

void MainWindow::refreshPanel() {
  if (!panelShown()) return;
  panelModel_.readHoldings();
  // The version is recorded so refreshPanelView can tell whether the holdings shown are still
  // current.
  panelKnowledge_ = history_->knowledgeVersion();
  panel_->showHoldings(panelModel_.holdings());
  panel_->showLesson(history_->lessons().last);
  panelModel_.readView(trainer_.state().featureVector, expertStyle());
  panel_->showReading(panelModel_.reading());
}

void MainWindow::refreshPanelView() {
  if (!panelShown()) return;
  // If the knowledge has changed since the last full refresh, a full refresh is done instead of
  // reading only the view.
  if (history_ == nullptr || panelKnowledge_ != history_->knowledgeVersion()) return refreshPanel();
  panelModel_.readView(trainer_.state().featureVector, expertStyle());
  panel_->showReading(panelModel_.reading());
}

// Qt replaces "[*]" with "*" only while the window is modified and drops it otherwise. With only
// knowledge unsaved: "name[*], road"; with both: "name*, road[*]"; with only the road, or nothing,
// unsaved the road carries "[*]".
void MainWindow::updateTitle() {
  const int committed = oculon_.NX_Read(REG_COMMITTED);
  QString knowledge = committed == 0                        ? QString("no lessons")
                      : history_->knowledgeName().isEmpty() ? QString("untitled knowledge")
                                                            : history_->knowledgeName();
  QString road = history_->roadName().isEmpty() ? QString("untitled road") : history_->roadName();
  // The unsaved mark goes with what is unsaved; Qt's own mark, which the
  // window system may show elsewhere too, stands for the last of them.
  const bool knowledgeUnsaved = history_->knowledgeUnsaved(), roadUnsaved = history_->roadUnsaved();
  if (knowledgeUnsaved && !roadUnsaved) knowledge += "[*]";
  else road += "[*]";
  if (knowledgeUnsaved && roadUnsaved) knowledge += "*";
  setWindowTitle(QString("Roadmind rev2.1 - %1, %2").arg(knowledge, road));
  setWindowModified(knowledgeUnsaved || roadUnsaved);
}

// With no timeout, the message stays until another one replaces it or it is cleared.
void MainWindow::say(const QString& line) { statusBar()->showMessage(line); }

void MainWindow::writeRecoveryCopy() {
  if (!recovery_) return;
  // Stopping the timer keeps a copy due later from being written again for the same changes.
  recoveryTimer_.stop();
  const bool knowledge = history_->knowledgeUnsaved();
  const bool road = history_->roadUnsaved();
  RecoveryDetails details;
  details.knowledgeName = history_->knowledgeName();
  details.roadName = history_->roadName();
  details.lessons = history_->lessons();
  details.marks = road_->lessonMarks();
  details.neurons = oculon_.NX_Read(REG_COMMITTED);
  // The picture is passed only when the road is unsaved; nullptr leaves the road out of the copy.
  const QString failure = recovery_->write(oculon_, knowledge, road ? &road_->picture() : nullptr, details);
  showRecoveryFailure(failure);
}

// Looks the box up by object name, so the names given in buildControls must match the ones used
// here.
QLineEdit* MainWindow::text(const char* name) const { return findChild<QLineEdit*>(name); }

void MainWindow::showCarPicture(int index) {
  // index counts from 1; indexes outside 1 to the number of pictures are ignored.
  if (index >= 1 && index <= carPictures_.size()) road_->showCarPicture(carPictures_[index - 1]);
}

void MainWindow::placeCar(float left, float top) {
  road_->placeCar(left, top);
  // The car's square is kept for setOutline, which scrolls to keep it in sight.
  carRect_ = QRectF(left, top, kCarSize, kCarSize);
}

void MainWindow::setOutline(const OutlineLine (&lines)[4]) {
  road_->setOutline(lines);
  // A road larger than its area scrolls to keep the car and the square
  // ahead of it in sight.
  QRectF seen = carRect_;
  // The car's square is joined with each outline line's bounding box; normalized lets lines that
  // run right-to-left or upwards still give a valid rectangle.
  for (const OutlineLine& l : lines) seen |= QRectF(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2)).normalized();
  const QPointF centre = seen.center();
  constexpr int kMargin = 8;
  // ensureVisible takes a centre and half-extents, so the whole joined rectangle plus 8 pixels
  // each way is brought into view.
  roadArea_->ensureVisible(static_cast<int>(centre.x()), static_cast<int>(centre.y()),
                           static_cast<int>(seen.width() / 2) + kMargin, static_cast<int>(seen.height() / 2) + kMargin);
  updateGhost();
  forgetEdgeMessage();
  showViewPlace();
}

void MainWindow::showViewPlace() {
  // The panel may not exist yet when the trainer first places the car during construction.
  if (panel_ == nullptr) return;
  const AppState& s = trainer_.state();
  panel_->showViewTakenEarlier(trainer_.viewPlace() != CarPlace{s.carX, s.carY, s.heading});
}

void MainWindow::updateGhost() {
  if (road_ == nullptr) return;
  // No ghost while running, when it is switched off, or without car pictures.
  if (!ghostShown_ || timerRunning() || carPictures_.isEmpty()) {
    road_->setGhost(std::nullopt);
    return;
  }
  const AppState& s = trainer_.state();
  const CarPlace next = trainer_.nextStepWithLesson();
  NextStepGhost g;
  g.from = QPointF(s.carX, s.carY);
  g.at = QPointF(next.x, next.y);
  g.heading = next.heading;
  // Picture index from the heading in 5-degree steps, rounded half-to-even: heading 92 gives 18.4,
  // so picture 18; value() gives an empty pixmap for an index outside the list.
  const int picture = roundHalfEven(next.heading / 5.0) % kCarPictures;
  g.picture = carPictures_.value(picture);
  g.colour = turnColour(turnOf(trainer_.lessonCategory()));
  road_->setGhost(g);
}

void MainWindow::showHeading(int16_t v) { text("TxtHeadingCurrent")->setText(QString::number(v)); }
// A new correction changes where the next step goes, so the ghost is redrawn.
void MainWindow::showCorrection(int16_t v) {
  text("TxtCorrection")->setText(QString::number(v));
  updateGhost();
}
void MainWindow::showSpeed(int v) { text("TxtSpeed")->setText(QString::number(v)); }
// The next step depends on what the network knows, so a change in neurons redraws the ghost.
void MainWindow::showNeurons(int v) {
  text("TxtNeurons")->setText(QString::number(v));
  updateGhost();
}
void MainWindow::showUnknown(bool visible) { roi_->unknownLabel()->setVisible(visible); }
void MainWindow::beep() { QApplication::beep(); }

void MainWindow::setTimerRunning(bool on) {
  if (on) timer_.start();
  else timer_.stop();
  // The ghost hides while running and comes back on stop.
  updateGhost();
}

void MainWindow::processPendingEvents() { QCoreApplication::processEvents(); }

void MainWindow::showHelp() {
  // One help window, shown again and brought to the front.
  if (help_ == nullptr) help_ = new HelpWindow(this, templateFolder_);
  help_->showKeys();
  help_->show();
  help_->raise();
  help_->activateWindow();
}

// Maps Qt keys to the trainer's codes: Return and Enter share one code, as do slash and question
// mark; letters, digits and F1 to F12 go by offset, so Key_C gives kA + 2; any other key gives 0.
int16_t MainWindow::keyCode(int key) {
  switch (key) {
    case Qt::Key_Backspace: return keys::kBackspace;
    case Qt::Key_Tab: return keys::kTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return keys::kEnter;
    case Qt::Key_Shift: return keys::kShift;
    case Qt::Key_Control: return keys::kControl;
    case Qt::Key_Alt: return keys::kAlt;
    case Qt::Key_Escape: return keys::kEscape;
    case Qt::Key_Space: return keys::kSpace;
    case Qt::Key_Left: return keys::kLeft;
    case Qt::Key_Up: return keys::kUp;
    case Qt::Key_Right: return keys::kRight;
    case Qt::Key_Down: return keys::kDown;
    case Qt::Key_Slash:
    case Qt::Key_Question: return keys::kSlash;
    default: break;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<int16_t>(keys::kA + key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<int16_t>(keys::kZero + key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<int16_t>(keys::kF1 + key - Qt::Key_F1);
  return 0;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The client's resizes keep the road area filling it.
  if (watched == centralWidget() && event->type() == QEvent::Resize) placeRoadArea();
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Only widgets of this window count, so keys typed in the help window or the viewer do not drive
  // the car.
  if (widget == nullptr || widget->window() != this) return false;
  // Once, for the widget the key goes to first: the focused one.
  QWidget* first = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : this;
  if (watched != first) return false;
  keyPressed(static_cast<QKeyEvent*>(event)->key());
  return false;  // the key also reaches the focused control
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Knowledge is asked about before the road; Cancel, or a save that fails, at either question
  // keeps the window open.
  if (!maybeSaveKnowledge() || !maybeSaveRoad()) {
    event->ignore();
    return;
  }
  if (help_ != nullptr) help_->close();
  // The recovery copy is removed only after both questions are settled.
  if (recovery_) recovery_->remove();
  event->accept();
}

bool MainWindow::maybeSaveKnowledge() {
  if (!history_->knowledgeUnsaved()) return true;
  switch (dialogs_->askToSave(this, "Save the knowledge first?")) {
    // The save's own result is returned, so a save that does not complete counts as a cancel.
    case SaveChoice::Save: return saveKnowledge();
    case SaveChoice::Discard: return true;
    case SaveChoice::Cancel: break;
  }
  return false;
}

bool MainWindow::maybeSaveRoad() {
  if (!history_->roadUnsaved()) return true;
  switch (dialogs_->askToSave(this, "Save the road first?")) {
    case SaveChoice::Save: return saveBackground();
    case SaveChoice::Discard: return true;
    case SaveChoice::Cancel: break;
  }
  return false;
}

// Asks the same questions as closing the window; false means the user kept the program open.
bool MainWindow::exitApplication() {
  if (!maybeSaveKnowledge() || !maybeSaveRoad()) return false;
  if (recovery_) recovery_->remove();
  QApplication::exit(0);
  return true;
}

}  // namespace roadmind
