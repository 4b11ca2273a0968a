// The window fits its screen.  It was always 1328 x 632, with a scroll bar
// hiding part of the demonstration road even on a 2560 x 1440 screen, and
// at 1024 x 700 the road scrolled behind the car and cut off the square
// ahead of it.  The probe below checks one screen; the driver runs it on
// screens of the sizes that showed the faults.
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>

#include "app/window_test_support.h"

namespace roadmind {
namespace {

// Whether the car and the square ahead of it lie in the visible part of
// the road.
bool viewBoxInSight(MainWindow& window) {
  QScrollArea* area = window.roadArea();
  const QRect seen(-window.road()->pos(), area->viewport()->size());
  const AppState& s = window.trainer().state();
  const QRect ahead(s.roiX - 24, s.roiY - 24, 48, 48);
  const QRect picture(QPoint(0, 0), window.road()->size());
  return seen.contains(window.road()->car()->geometry() & picture) && seen.contains(ahead & picture);
}

TEST(WindowFitProbe, WholeRoadShowsWhenTheScreenHoldsItElseTheViewBoxStaysInSight) {
  const QString program = buildBin();
  QVector<QPixmap> cars;
  ASSERT_EQ(loadCarPictures(*findTemplateFolder(program), cars), "");
  ScriptedDialogs dialogs;
  MainWindow window(library(), program, *findTemplateFolder(program), cars, &dialogs);
  window.start();
  window.show();
  QCoreApplication::processEvents();
  const QRect room = window.screen()->availableGeometry();
  QScrollArea* area = window.roadArea();
  const QSize road = window.road()->size();
  // The window as large as it would be with the whole road in view.
  const QSize missing = (road - area->viewport()->size()).expandedTo(QSize(0, 0));
  const QSize needed = window.frameGeometry().size() + missing;
  const bool fits = needed.width() <= room.width() && needed.height() <= room.height();
  const QByteArray expected = qgetenv("ROADMIND_WHOLE_ROAD_EXPECTED");
  if (!expected.isEmpty()) {
    EXPECT_EQ(fits, expected == "1") << "needed " << needed.width() << " x " << needed.height();
  }
  EXPECT_TRUE(room.contains(window.frameGeometry())) << "the window lies on its screen";
  if (fits) {
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "the whole road shows";
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << "the whole road shows";
  }
  for (int i = 0; i < 600; ++i) {
    window.trainer().nextMove();
    ASSERT_TRUE(viewBoxInSight(window)) << "step " << i;
  }
}

// The help window opened at y = 222 with a guide 640 pixels high: on a
// 1024 x 700 screen the three-lesson recipe and its "< Keys" button lay
// below the screen.  Both pages lie on the screen, the guide whole.
TEST(GuideFitProbe, BothHelpPagesLieOnTheScreenAndTheGuideShowsWhole) {
  const QString program = buildBin();
  QVector<QPixmap> cars;
  ASSERT_EQ(loadCarPictures(*findTemplateFolder(program), cars), "");
  ScriptedDialogs dialogs;
  MainWindow window(library(), program, *findTemplateFolder(program), cars, &dialogs);
  window.start();
  window.show();
  HelpWindow* help = window.help();
  help->show();
  QCoreApplication::processEvents();
  const QRect room = help->screen()->availableGeometry();
  EXPECT_TRUE(room.contains(help->frameGeometry())) << "the keys";
  help->showGuide();
  QCoreApplication::processEvents();
  EXPECT_TRUE(room.contains(help->frameGeometry())) << "the guide";
  auto* text = help->findChild<QTextBrowser*>("Guide");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->verticalScrollBar()->maximum(), 0) << "the whole guide shows";
  auto* back = help->findChild<QPushButton*>("CmdKeys");
  ASSERT_TRUE(back->isVisible());
  EXPECT_TRUE(help->rect().contains(QRect(back->mapTo(help, QPoint(0, 0)), back->size()))) << "< Keys in the window";
}

// The probes on screens of the sizes that showed the faults.
TEST(WindowFitTest, OnSmallMiddleAndLargeScreens) {
  const struct {
    int width, height;
    bool whole;
  } screens[] = {{1024, 700, false}, {1600, 1000, true}, {1920, 1080, true}, {2560, 1440, true}};
  QTemporaryDir dir;
  for (const auto& s : screens) {
    const QString config = dir.path() + QString("/screen%1.json").arg(s.width);
    QFile f(config);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QString(R"({"screens": [{"name": "probe", "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": 96}]})")
                .arg(s.width)
                .arg(s.height)
                .toUtf8());
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    env.insert("XDG_RUNTIME_DIR", dir.path());
    env.insert("ROADMIND_WHOLE_ROAD_EXPECTED", s.whole ? "1" : "0");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=WindowFitProbe.*:GuideFitProbe.*"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << s.width << " x " << s.height << ":\n"
                               << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
  }
}

}  // namespace
}  // namespace roadmind
