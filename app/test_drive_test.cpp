// How good is the network?  There was no lap counter in the window and no
// way to see whether a network taught on one road drives another.  Now the
// window keeps a live score, and the test drive drives the knowledge on
// every shipped road, in the window and in scripted mode.
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>

#include "app/network_contents_for_tests.h"
#include "app/road_shapes.h"
#include "app/window_test_support.h"

namespace roadmind {
namespace {

// The road pictures lie in the build's background_images folder.
QString roadFolder() { return buildBin() + "/background_images"; }

TEST(ShippedRoadsTest, EveryRoadHasItsPictureWithTheStartOnTheRoad) {
  // Each road's picture must load, have the road's stated size, and show a blue value above 150 at
  // the start point.
  for (const RoadShape& r : shippedRoads()) {
    const QImage picture(roadFolder() + "/" + QString::fromStdString(r.name) + ".jpg");
    ASSERT_FALSE(picture.isNull()) << r.name;
    EXPECT_EQ(picture.size(), QSize(r.width, r.height)) << r.name;
    const CircuitPoint start = startPosition(r);
    EXPECT_GT(qBlue(picture.pixel(static_cast<int>(start.x), static_cast<int>(start.y))), 150)
        << r.name << ": grey road";
  }
}

class TestDriveTest : public DemoWindowTest {};

TEST_F(TestDriveTest, DemonstrationKnowledgeKeepsItsRowAndTheNetworkIsGivenBack) {
  for (bool expert : {false, true}) {
    SCOPED_TRACE(expert ? "Expert" : "Trainee");
    // difference returns an empty string when the two readings match, so an empty result shows
    // testDrive gave the network back.
    const NetworkContents before = NetworkContents::read(library());
    const std::vector<TestDriveRow> rows = testDrive(library(), roadFolder().toStdString(), expert);
    EXPECT_EQ(difference(before, NetworkContents::read(library())), "");
    // One row a shipped road, in shippedRoads order, none of them refused.
    ASSERT_EQ(rows.size(), shippedRoads().size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].road, shippedRoads()[i].title);
      EXPECT_EQ(rows[i].problem, "") << rows[i].road;
    }
    // Row 0 is the demonstration road: in either style its own knowledge must lap it at least
    // three times in the default steps, with no unknown view and no step off the road.
    EXPECT_GE(rows[0].laps, 3);
    EXPECT_EQ(rows[0].unknownViews, 0);
    EXPECT_EQ(rows[0].offRoad, 0);
  }
}

TEST_F(TestDriveTest, WindowCommandShowsTheTableAndLeavesTheCarAndNetwork) {
  press(Qt::Key_Space, 12);
  // s refers to the live state, so the checks at the end read it after the test drive.
  const AppState& s = window->trainer().state();
  // The pose is taken after the Space presses; the test drive must leave the live state equal to
  // it.
  const CarPose pose = window->trainer().pose();
  const NetworkContents before = NetworkContents::read(library());
  window->findChild<QAction*>("mnuTestDrive")->trigger();
  TestDriveWindow* shown = window->testDriveWindow();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->table().header,
            (std::vector<std::string>{"road", "laps", "stopped by an unknown view", "steps off the road"}));
  ASSERT_EQ(shown->table().rows.size(), shippedRoads().size());
  // The demonstration road in Trainee style: 3 laps, not stopped, no step off the road.
  EXPECT_EQ(shown->table().rows[0], (std::vector<std::string>{"demonstration", "3", "no", "0"}));
  EXPECT_EQ(difference(before, NetworkContents::read(library())), "");
  EXPECT_EQ(s.carX, pose.carX);
  EXPECT_EQ(s.carY, pose.carY);
  EXPECT_EQ(s.featureVector, pose.featureVector);
}

// The table said "Trainee style" while the demonstration knowledge lapped
// the circle seven times through 183 unknown views, each of which stops a
// Trainee car in the window.  Now a Trainee test drive stops there too, and
// an Expert one, which never stops, counts its guesses.
TEST_F(TestDriveTest, UnknownViewStopsATraineeDriveAsInTheWindow) {
  // The same library is driven twice; each testDrive gives the network back, so the Expert drive
  // starts from the same knowledge.
  const std::vector<TestDriveRow> trainee = testDrive(library(), roadFolder().toStdString(), false);
  const std::vector<TestDriveRow> expert = testDrive(library(), roadFolder().toStdString(), true);
  int stopped = 0;
  for (size_t i = 0; i < trainee.size(); ++i) {
    const TestDriveRow& t = trainee[i];
    SCOPED_TRACE(t.road);
    // A Trainee drive stops at its first unknown view, so it meets at most one, stops exactly when
    // it meets one, and has one track point a step.
    EXPECT_LE(t.unknownViews, 1) << "a Trainee car meets one unknown view at most: it stops there";
    EXPECT_EQ(t.stoppedAt > 0, t.unknownViews == 1);
    EXPECT_EQ(t.steps, t.stoppedAt > 0 ? t.stoppedAt : kTestDriveSteps);
    EXPECT_EQ(t.track.size(), static_cast<size_t>(t.steps));
    stopped += t.stoppedAt > 0 ? 1 : 0;
    // An Expert drive never stops, so it always runs the full step count.
    EXPECT_EQ(expert[i].steps, kTestDriveSteps) << "Expert drives on";
    EXPECT_EQ(expert[i].stoppedAt, 0);
  }
  EXPECT_GT(stopped, 0) << "the demonstration knowledge meets views it does not know on other roads";
  EXPECT_EQ(trainee[0].stoppedAt, 0) << "but not on its own road";
}

TEST_F(TestDriveTest, WindowCountsLapsUnknownViewsAndStepsOffTheRoad) {
  EXPECT_EQ(window->scoreText(), "Laps 0 | unknown views 0 | steps off the road 0 | lessons 0");
  // The window's own score over the same number of moves must match the test drive's demonstration
  // row.
  for (int i = 0; i < kTestDriveSteps; ++i) window->trainer().nextMove();
  EXPECT_GE(window->score().laps, 3);
  EXPECT_EQ(window->score().unknownViews, 0);
  EXPECT_EQ(window->score().offRoad, 0);
  // Put down on the grass, the car counts afresh from there.
  window->roadMouseMove(1, QPoint(5, 5));
  window->roadMouseRelease(1, QPoint(5, 5));
  EXPECT_EQ(window->score().laps, 0);
  window->trainer().nextMove();
  EXPECT_EQ(window->score().offRoad, 1);
  // Return adds a lesson, which the score's last part counts.
  press(Qt::Key_Return);
  EXPECT_TRUE(window->scoreText().endsWith("lessons 1")) << window->scoreText().toStdString();
}

// The printed table's lines, split into their cells (columns are two or
// more spaces apart), from the header line on; the legend line apart.
struct PrintedTable {
  // Header cells first, then one line a road; cells are split on two or more spaces, so road
  // titles with single spaces stay whole.
  std::vector<QStringList> lines;
  QString title, legend;
};

// Runs the program offscreen and parses its standard output; a nonzero exit fails the test and
// shows the error output.
PrintedTable runScriptedTestDrive(const QStringList& arguments) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // A fresh runtime folder each run, removed when the function returns.
  QTemporaryDir runtime;
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  p.setProcessEnvironment(env);
  p.start(buildBin() + "/roadmind", arguments);
  // Two minutes, as every road is driven once or twice in the child.
  EXPECT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  PrintedTable t;
  const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n');
  t.title = lines.value(0);
  // The header is the first line beginning "road" and two spaces; the title begins with the step
  // count, so it cannot match.
  const qsizetype header = lines.indexOf(QRegularExpression("^road  .*"));
  EXPECT_GE(header, 0) << lines.join('\n').toStdString();
  for (qsizetype i = std::max<qsizetype>(header, 0); i < lines.size() && !lines[i].isEmpty(); ++i)
    t.lines.push_back(lines[i].split(QRegularExpression("  +")));
  for (const QString& l : lines)
    if (l.startsWith("Legend: ")) t.legend = l.mid(8);
  return t;
}

TEST(ScriptedTestDriveTest, PrintsTheTableForEveryShippedRoadWithALegend) {
  const PrintedTable t = runScriptedTestDrive({"--test-drive", demoKnowledgePath(buildBin())});
  // The header line plus one line a road.
  ASSERT_EQ(t.lines.size(), shippedRoads().size() + 1);
  EXPECT_EQ(t.lines[0], (QStringList{"road", "laps", "stopped by an unknown view", "steps off the road"}));
  for (size_t i = 0; i < shippedRoads().size(); ++i)
    EXPECT_EQ(t.lines[i + 1].value(0), QString::fromStdString(shippedRoads()[i].title));
  EXPECT_EQ(t.lines[1], (QStringList{"demonstration", "3", "no", "0"}));
  EXPECT_TRUE(t.title.contains("Trainee style: a view no lesson knows stops the car")) << t.title.toStdString();
  EXPECT_TRUE(t.legend.startsWith("laps: times round the road; stopped by an unknown view: "))
      << t.legend.toStdString();
}

// Two networks side by side, in the window and in scripted mode: the same
// table, the same words.
TEST_F(TestDriveTest, WindowAndScriptedModeCompareTwoNetworksAlike) {
  QTemporaryDir dir;
  const QString second = dir.path() + "/one-lesson.brn";
  // After Forget and one Return, the knowledge is saved as one-lesson.brn through the test's
  // dialogs; the two Undos take back both steps, back to demo.brn.
  window->findChild<QPushButton*>("Forget")->click();
  press(Qt::Key_Return);
  dialogs.files = {second};
  ASSERT_TRUE(window->saveKnowledge());
  window->findChild<QAction*>("mnuUndo")->trigger();
  window->findChild<QAction*>("mnuUndo")->trigger();
  ASSERT_EQ(window->history().knowledgeName(), "demo.brn");
  for (bool expert : {false, true}) {
    SCOPED_TRACE(expert ? "Expert" : "Trainee");
    // Option 0 is Trainee, option 1 Expert, so the window drives in the style the printed run is
    // given.
    window->driveOption(expert ? 1 : 0)->setChecked(true);
    window->runTestDrive();
    TestDriveWindow* shown = window->testDriveWindow();
    dialogs.files = {second};
    ASSERT_TRUE(window->compareTestDrive());
    QStringList arguments{"--test-drive", demoKnowledgePath(buildBin()), second};
    if (expert) arguments << "--expert";
    const PrintedTable printed = runScriptedTestDrive(arguments);
    ASSERT_EQ(printed.lines.size(), shippedRoads().size() + 1);
    const QStringList header = printed.lines[0];
    // Road, then three columns for A and three for B.
    EXPECT_EQ(header.size(), 7);
    EXPECT_TRUE(header[1].startsWith("A ") && header[4].startsWith("B ")) << header.join('|').toStdString();
    QTableWidget* grid = shown->tableWidget();
    for (qsizetype c = 0; c < header.size(); ++c) {
      // The window puts a track column before each network's counts, so its columns are found by
      // header text, not by position.
      const int column = shown->columnOf(header[c]);
      ASSERT_GE(column, 0) << header[c].toStdString() << " is not in the window";
      for (size_t r = 0; r < shippedRoads().size(); ++r)
        EXPECT_EQ(grid->item(static_cast<int>(r), column)->text(), printed.lines[r + 1].value(c))
            << header[c].toStdString() << ", " << shippedRoads()[r].title;
    }
    EXPECT_EQ(QString::fromStdString(shown->table().legend), printed.legend);
    // The printed title need only contain the table's title; the window's title wraps it in a
    // sentence.
    EXPECT_TRUE(printed.title.contains(QString::fromStdString(shown->table().title))) << printed.title.toStdString();
    // Each road's picture with the car's track, for both networks.
    for (int n = 0; n < 2; ++n)
      for (size_t r = 0; r < shippedRoads().size(); ++r) EXPECT_FALSE(shown->track(static_cast<int>(r), n).isNull());
  }
}

TEST(TestDrivePictureTest, TrackShowsWhereTheCarLeftTheRoadAndWhereItStopped) {
  QImage road(400, 300, QImage::Format_RGB32);
  road.fill(qRgb(0, 255, 0));
  TestDriveRow row;
  row.start = {200, 150, TrackPoint::OnRoad};
  // Twenty points 5 pixels apart, heading right, all off the road, with a stop at the last.
  for (int i = 1; i <= 20; ++i) row.track.push_back({static_cast<int16_t>(200 + 5 * i), 150, TrackPoint::OffRoad});
  row.stoppedAt = 20;
  // The 400-wide road is drawn 200 wide, half scale, so the points land from x 102 to x 150 on y
  // 75.
  const QImage picture = trackPicture(road, row, 200);
  ASSERT_EQ(picture.width(), 200);
  int red = 0, cross = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = picture.pixel(x, y);
      // Red counts the off-road marks; the cross is counted by its strong red and blue.
      red += qRed(p) > 180 && qGreen(p) < 100 && qBlue(p) < 100 ? 1 : 0;
      cross += qRed(p) > 150 && qGreen(p) < 80 && qBlue(p) > 150 ? 1 : 0;
    }
  EXPECT_GT(red, 10) << "off the road";
  EXPECT_GT(cross, 4) << "where it stopped";
}

}  // namespace
}  // namespace roadmind
