#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <optional>

#include "app/fitted_text.h"
#include "app/key_codes.h"
#include "app/knowledge_check.h"
#include "app/startup_files.h"

namespace roadmind {

namespace {

// Places are designed in twips: 15 make one pixel.
QRect twips(int left, int top, int width, int height) {
  return QRect(left / 15, top / 15, width / 15, height / 15);
}

// The controls were designed for small type.
QFont controlFont() { return designFont(8); }

QLabel* label(QWidget* parent, const char* text, QRect place, Qt::Alignment align, bool transparent) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(place);
  l->setAlignment(align | Qt::AlignVCenter);
  if (transparent) l->setAttribute(Qt::WA_TranslucentBackground);
  fitFont(l, controlFont());
  return l;
}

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

QPushButton* button(QWidget* parent, const char* name, const char* caption, QRect place,
                    const char* colour = nullptr) {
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

QRadioButton* option(QWidget* parent, const char* name, const char* caption, QRect place, const char* style) {
  auto* o = new QRadioButton(caption, parent);
  o->setObjectName(name);
  o->setGeometry(place);
  o->setStyleSheet(style);
  o->setFocusPolicy(Qt::TabFocus);
  fitFont(o, controlFont());
  return o;
}

// Outer size of the window around a road picture: the controls' column
// beside it, room for the menu below the title, never lower than the
// controls.
QSize outerSizeFor(QSize road) {
  return QSize(road.width() + 180, std::max<int>(roundHalfEven(road.height() + 80.0), 680));
}

}  // namespace

MainWindow::MainWindow(OculonBinding& oculon, const QString& programFolder,
                       const QString& templateFolder, const QVector<QPixmap>& carPictures,
                       Dialogs* dialogs)
    : oculon_(oculon),
      programFolder_(programFolder),
      templateFolder_(templateFolder),
      carPictures_(carPictures),
      trainer_(oculon, *this),
      ownDialogs_(dialogs == nullptr ? std::make_unique<WidgetDialogs>() : nullptr),
      dialogs_(dialogs == nullptr ? ownDialogs_.get() : dialogs),
      panelModel_(oculon) {
  setObjectName("frmMain");
  setWindowTitle("Roadmind rev2.1");
  buildControls();
  panel_ = new NetworkPanel(this);
  addDockWidget(Qt::RightDockWidgetArea, panel_);
  connect(panel_, &QDockWidget::visibilityChanged, this, [this](bool shown) {
    if (shown) refreshPanel();
  });
  history_ = std::make_unique<EditHistory>(oculon_, trainer_, *road_);
  trainer_.setLessonRunner([this] { history_->lesson(); });
  history_->setLessonReporter([this](const QString& report) {
    statusBar()->showMessage(report);
    panel_->showLesson(report);
  });
  connect(&history_->stack(), &QUndoStack::indexChanged, this, [this] { networkChanged(); });
  buildMenus();
  statusBar()->setFont(controlFont());
  timer_.setInterval(66);
  connect(&timer_, &QTimer::timeout, this, [this] { trainer_.timerTick(); });
  move(390 / 15, 1425 / 15);
  fitWindowToRoad(road_->size());
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  // The undo stack clears itself as it goes, after the panel's model.
  disconnect(&history_->stack(), nullptr, this, nullptr);
}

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
  c->setMinimumSize(2250 / 15 + 160, 8430 / 15 + 8);

  auto* image1 = new QLabel(c);
  image1->setObjectName("Image1");
  image1->setScaledContents(true);
  image1->setPixmap(QPixmap(templateFolder_ + "/racecar.gif"));
  image1->setGeometry(twips(405, 900, 1200, 1080));

  label(c, "Heading", twips(540, 2145, 645, 270), Qt::AlignRight, false);
  textBox(c, "TxtHeadingCurrent", twips(1320, 2130, 780, 285));
  label(c, "Correction", twips(450, 2490, 735, 255), Qt::AlignRight, true);
  textBox(c, "TxtCorrection", twips(1320, 2490, 780, 285));
  label(c, "Speed", twips(720, 3000, 465, 195), Qt::AlignLeft, true);
  QLineEdit* speed = textBox(c, "TxtSpeed", twips(1320, 3000, 780, 285));
  speed->setStyleSheet("color: black; background-color: white;");
  speed->setText("60");

  connect(button(c, "CmdStep", "Step <Space>", twips(750, 3840, 1365, 420), "rgb(255, 255, 0)"),
          &QPushButton::clicked, this, [this] { trainer_.stepClicked(); });
  connect(button(c, "CmdRun", "Run   </>", twips(735, 4395, 1380, 420), "rgb(0, 255, 0)"),
          &QPushButton::clicked, this, [this] { trainer_.runClicked(); });
  connect(button(c, "CmdStop", "Stop  </>", twips(735, 4950, 1380, 420), "rgb(255, 0, 0)"),
          &QPushButton::clicked, this, [this] { trainer_.stopClicked(); });

  label(c, "Neurons", twips(495, 5700, 735, 255), Qt::AlignLeft, true);
  textBox(c, "TxtNeurons", twips(1350, 5685, 750, 285), false);
  connect(button(c, "Forget", "Forget", twips(1335, 6000, 780, 420)), &QPushButton::clicked, this,
          [this] { history_->forget(); });

  auto* frame2 = new QGroupBox("Driving style", c);
  frame2->setObjectName("Frame2");
  frame2->setGeometry(twips(240, 6615, 1800, 1095));
  fitFont(frame2, controlFont());
  drive_[0] = option(frame2, "optDrive0", "Trainee", twips(225, 345, 1335, 255), "background-color: rgb(0, 255, 0);");
  drive_[0]->setChecked(true);
  drive_[1] = option(frame2, "optDrive1", "Expert", twips(240, 720, 1335, 255),
                     "background-color: rgb(255, 0, 0); color: white;");

  connect(button(c, "ClearScreen", "Clear background", twips(293, 7935, 1695, 495)),
          &QPushButton::clicked, this, [this] { clearBackground(); });

  roi_ = new RegionBox(c);
  roi_->setObjectName("ROI");
  roi_->move(615 / 15, 180 / 15);
  roadArea_ = new QScrollArea(c);
  roadArea_->setObjectName("RoadArea");
  roadArea_->setFrameShape(QFrame::NoFrame);
  roadArea_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  roadArea_->setFocusPolicy(Qt::NoFocus);
  road_ = new RoadCanvas(roadArea_);
  road_->setObjectName("Road");
  roadArea_->setWidget(road_);
  c->installEventFilter(this);  // the road area follows the window's size
  placeRoadArea();
  road_->onMove = [this](int buttons, QPoint at) { roadMouseMove(buttons, at); };
  road_->onRelease = [this](int button, QPoint at) { roadMouseRelease(button, at); };
  road_->onPress = [this](int button, Qt::KeyboardModifiers m) { roadMousePress(button, m); };
}

void MainWindow::placeRoadArea() {
  const QWidget* c = centralWidget();
  const QPoint at(2250 / 15, 135 / 15);
  roadArea_->setGeometry(QRect(at, QSize(c->width() - at.x(), c->height() - at.y())));
}

void MainWindow::fitWindowToRoad(QSize size, bool withinScreen) {
  QSize outer = outerSizeFor(size);
  // The network panel beside the road widens the window by its own width.
  if (panelShown() && !panel_->isFloating())
    outer.rwidth() += panel_->sizeHint().width() + style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
  const QScreen* s = screen();
  if (s == nullptr || !withinScreen) return resize(outer - (isVisible() ? frameGeometry().size() - geometry().size() : QSize()));
  // Before the window is shown its frame is unknown: leave room for a
  // usual one.
  const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(16, 48);
  const QRect room = s->availableGeometry();
  outer = outer.boundedTo(room.size());
  resize(outer - frame);
  // The whole window on the screen.
  const QRect at = frameGeometry();
  move(std::clamp(at.left(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())),
       std::clamp(at.top(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
}

void MainWindow::buildMenus() {
  auto entry = [this](QMenu* menu, const char* name, const char* caption, auto handler,
                      QList<QKeySequence> keys = {}) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setShortcuts(keys);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  QMenu* file = menuBar()->addMenu("File");
  file->setObjectName("mnuFile");
  entry(file, "mnuLoadBackground", "Load Background", [this] { loadBackground(); });
  entry(file, "mnuSaveBackground", "Save Background", [this] { saveBackground(); });
  entry(file, "mnuLoadKn", "Load Knowledge", [this] { loadKnowledge(); }, {QKeySequence::Open});
  entry(file, "mnuSaveKn", "Save Knowledge", [this] { saveKnowledge(); }, {QKeySequence::Save});
  file->addSeparator();
  entry(file, "mnuExit", "Exit", [this] { exitApplication(); }, {QKeySequence::Quit});

  QMenu* edit = menuBar()->addMenu("Edit");
  edit->setObjectName("mnuEdit");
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
  QAction* panel = panel_->toggleViewAction();
  panel->setText("Network Panel");
  panel->setObjectName("mnuNetworkPanel");
  show->addAction(panel);
  QAction* marks = show->addAction("Lesson Marks");
  marks->setObjectName("mnuLessonMarks");
  marks->setCheckable(true);
  marks->setChecked(road_->lessonMarksShown());
  connect(marks, &QAction::toggled, road_, &RoadCanvas::setLessonMarksShown);

  QMenu* view = menuBar()->addMenu("Help");
  view->setObjectName("mnuView");
  entry(view, "mnuViewKn", "View Knowledge", [this] { viewKnowledge(); });
  // F1 also from the help window and the neuron viewer.
  entry(view, "mnuHelp", "Help (or F1)", [this] { showHelp(); }, {QKeySequence::HelpContents})
      ->setShortcutContext(Qt::ApplicationShortcut);
}

void MainWindow::start(const QString& backgroundFile, const QString& knowledgeFile) {
  // Key preview: the window sees every key before the control with the focus.
  qApp->installEventFilter(this);
  trainer_.state().lastKey = 0;
  trainer_.state().templateFolder = templateFolder_.toStdString();
  help_ = new HelpWindow(this, templateFolder_);
  help_->show();
  const QString background = backgroundFile.isEmpty() ? demoBackgroundPath(programFolder_) : backgroundFile;
  if (QFileInfo::exists(background)) {
    QImage picture(background);
    if (!picture.isNull()) {
      road_->setPicture(picture);
      fitWindowToRoad(picture.size());
    }
  }
  const QString knowledge = knowledgeFile.isEmpty() ? demoKnowledgePath(programFolder_) : knowledgeFile;
  // Knowledge that the check refuses is left out, as a missing file is.
  const QByteArray knowledgePath = QFile::encodeName(knowledge);
  const bool usable = QFileInfo::exists(knowledge) && !knowledgeFileProblem(knowledgePath.toStdString());
  trainer_.start(usable ? knowledgePath.constData() : nullptr);
  history_->knowledgeSaved();
  refreshPanel();
  road_->setFocus();
}

void MainWindow::stepTaken() {
  if (!panelShown()) return;
  panelModel_.readStep(trainer_.state().featureVector);
  panel_->showReading(panelModel_.reading());
}

void MainWindow::networkChanged() {
  if (viewer_ && history_->knowledgeVersion() != viewerKnowledge_) viewer_->updatePanel();
  viewerKnowledge_ = history_->knowledgeVersion();
  refreshPanel();
}

void MainWindow::refreshPanel() {
  if (!panelShown()) return;
  panelModel_.readNetwork(trainer_.state().featureVector, expertStyle());
  panel_->showReading(panelModel_.reading());
  panel_->showHoldings(panelModel_.holdings());
}

QLineEdit* MainWindow::text(const char* name) const { return findChild<QLineEdit*>(name); }

void MainWindow::showCarPicture(int index) {
  if (index >= 1 && index <= carPictures_.size()) road_->showCarPicture(carPictures_[index - 1]);
}
void MainWindow::placeCar(float left, float top) {
  road_->placeCar(left, top);
  // A road larger than its area scrolls to keep the car in sight.
  roadArea_->ensureWidgetVisible(road_->car(), 40, 40);
}

void MainWindow::showHeading(int16_t v) { text("TxtHeadingCurrent")->setText(QString::number(v)); }
void MainWindow::showCorrection(int16_t v) { text("TxtCorrection")->setText(QString::number(v)); }
void MainWindow::showSpeed(int v) { text("TxtSpeed")->setText(QString::number(v)); }
void MainWindow::showNeurons(int v) { text("TxtNeurons")->setText(QString::number(v)); }
void MainWindow::showUnknown(bool visible) { roi_->unknownLabel()->setVisible(visible); }
void MainWindow::beep() { QApplication::beep(); }

void MainWindow::setTimerRunning(bool on) {
  if (on) timer_.start();
  else timer_.stop();
}

void MainWindow::processPendingEvents() { QCoreApplication::processEvents(); }

void MainWindow::showHelp() {
  // One help window, shown again and brought to the front.
  if (help_ == nullptr) help_ = new HelpWindow(this, templateFolder_);
  help_->show();
  help_->raise();
  help_->activateWindow();
}

int16_t MainWindow::keyCode(int key) {
  switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 191;
    default: break;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<int16_t>(65 + key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<int16_t>(48 + key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<int16_t>(112 + key - Qt::Key_F1);
  return 0;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == centralWidget() && event->type() == QEvent::Resize) placeRoadArea();
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return false;
  // Once, for the widget the key goes to first: the focused one.
  QWidget* first = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : this;
  if (watched != first) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const int16_t code = keyCode(key->key());
  trainer_.keyDown(code);
  if (code == keys::kLeft || code == keys::kRight) {
    const AppState& s = trainer_.state();
    statusBar()->showMessage(
        QString::fromStdString(lessonPreview(trainer_.lessonCategory(), s.committedCount == 0)));
  }
  return false;  // the key also reaches the focused control
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!maybeSaveKnowledge()) {
    event->ignore();
    return;
  }
  if (help_ != nullptr) help_->close();
  event->accept();
}

bool MainWindow::maybeSaveKnowledge() {
  if (!history_->knowledgeUnsaved()) return true;
  switch (dialogs_->askToSave(this, "Save the knowledge first?")) {
    case SaveChoice::Save: return saveKnowledge();
    case SaveChoice::Discard: return true;
    case SaveChoice::Cancel: break;
  }
  return false;
}

bool MainWindow::exitApplication() {
  if (!maybeSaveKnowledge()) return false;
  QApplication::exit(0);
  return true;
}

}  // namespace roadmind
