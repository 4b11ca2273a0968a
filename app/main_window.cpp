#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>

#include "app/startup_files.h"

namespace roadmind {

namespace {

// Places are designed in twips: 15 make one pixel.
QRect twips(int left, int top, int width, int height) {
  return QRect(left / 15, top / 15, width / 15, height / 15);
}

QLabel* label(QWidget* parent, const char* text, QRect place, Qt::Alignment align, bool transparent) {
  auto* l = new QLabel(text, parent);
  // This platform's type may be wider than the design's: grow the label
  // away from the text box it names.
  const int wanted = l->fontMetrics().horizontalAdvance(text) + 4;
  if (wanted > place.width()) {
    if (align & Qt::AlignRight) place.setLeft(place.right() - wanted);
    else place.setWidth(wanted);
  }
  l->setGeometry(place);
  l->setAlignment(align | Qt::AlignVCenter);
  if (transparent) l->setAttribute(Qt::WA_TranslucentBackground);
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
  return b;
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
      dialogs_(dialogs == nullptr ? ownDialogs_.get() : dialogs) {
  setObjectName("frmMain");
  setWindowTitle("Roadmind rev2.1");
  buildControls();
  buildMenus();
  timer_.setInterval(66);
  connect(&timer_, &QTimer::timeout, this, [this] { trainer_.timerTick(); });
  move(390 / 15, 1425 / 15);
  resize(14625 / 15, 9450 / 15);
}

MainWindow::~MainWindow() { qApp->removeEventFilter(this); }

void MainWindow::buildControls() {
  auto* c = new QWidget(this);
  c->setObjectName("client");
  c->setAutoFillBackground(true);
  QPalette pal = c->palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 255));
  c->setPalette(pal);
  c->setFont(QFont("Sans Serif", 8));  // the controls were designed for small type
  setCentralWidget(c);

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
          [this] { trainer_.forget(); });

  auto* frame2 = new QGroupBox("Driving style", c);
  frame2->setObjectName("Frame2");
  frame2->setGeometry(twips(240, 6615, 1800, 1095));
  drive_[0] = new QRadioButton("Trainee", frame2);
  drive_[0]->setGeometry(twips(225, 345, 1335, 255));
  drive_[0]->setStyleSheet("background-color: rgb(0, 255, 0);");
  drive_[0]->setChecked(true);
  drive_[1] = new QRadioButton("Expert", frame2);
  drive_[1]->setGeometry(twips(240, 720, 1335, 255));
  drive_[1]->setStyleSheet("background-color: rgb(255, 0, 0); color: white;");
  drive_[0]->setObjectName("optDrive0");
  drive_[1]->setObjectName("optDrive1");

  connect(button(c, "ClearScreen", "Clear background", twips(293, 7935, 1695, 495)),
          &QPushButton::clicked, this, [this] { clearBackground(); });

  roi_ = new RegionBox(c);
  roi_->setObjectName("ROI");
  roi_->move(615 / 15, 180 / 15);
  road_ = new RoadCanvas(c);
  road_->setObjectName("Road");
  road_->move(2250 / 15, 135 / 15);
  road_->onMove = [this](int buttons, QPoint at) { roadMouseMove(buttons, at); };
  road_->onRelease = [this](int button, QPoint at) { roadMouseRelease(button, at); };
  road_->onPress = [this](int button, Qt::KeyboardModifiers m) { roadMousePress(button, m); };
}

void MainWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu("File");
  file->setObjectName("mnuFile");
  connect(file->addAction("Load Background"), &QAction::triggered, this, [this] { loadBackground(); });
  connect(file->addAction("Save Background"), &QAction::triggered, this, [this] { saveBackground(); });
  connect(file->addAction("Load Knowledge"), &QAction::triggered, this, [this] { loadKnowledge(); });
  connect(file->addAction("Save Knowledge"), &QAction::triggered, this, [this] { saveKnowledge(); });
  file->addSeparator();
  connect(file->addAction("Exit"), &QAction::triggered, qApp, [] { QApplication::exit(0); });
  QMenu* view = menuBar()->addMenu("Help");
  view->setObjectName("mnuView");
  connect(view->addAction("View Knowledge"), &QAction::triggered, this, [this] { viewKnowledge(); });
  connect(view->addAction("Help (or F1)"), &QAction::triggered, this, [this] { showHelp(); });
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
    if (!picture.isNull()) road_->setPicture(picture);
  }
  const QString knowledge = knowledgeFile.isEmpty() ? demoKnowledgePath(programFolder_) : knowledgeFile;
  const QByteArray knowledgePath =
      QFileInfo::exists(knowledge) ? QFile::encodeName(knowledge) : QByteArray();
  trainer_.start(knowledgePath.constData());
}

QLineEdit* MainWindow::text(const char* name) const { return findChild<QLineEdit*>(name); }

void MainWindow::showCarPicture(int index) {
  if (index >= 1 && index <= carPictures_.size()) road_->showCarPicture(carPictures_[index - 1]);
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
  auto* h = new HelpWindow(nullptr, templateFolder_);
  h->setAttribute(Qt::WA_DeleteOnClose);
  h->setWindowFlag(Qt::Tool);  // no task-bar entry of its own
  h->show();
  unownedHelp_.push_back(h);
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
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return false;
  // Once, for the widget the key goes to first: the focused one.
  QWidget* first = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : this;
  if (watched != first) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_F1) showHelp();
  trainer_.keyDown(keyCode(key->key()));
  return false;  // the key also reaches the focused control
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (help_ != nullptr) help_->close();
  for (const QPointer<HelpWindow>& h : unownedHelp_)
    if (h) h->close();
  event->accept();
}

}  // namespace roadmind
