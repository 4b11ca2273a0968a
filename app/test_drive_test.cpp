// How good is the network?  There was no lap counter in the window and no
// way to see whether a network taught on one road drives another.  Now the
// window keeps a live score, and the test drive drives the knowledge on
// every shipped road, in the window and in scripted mode.
#include <QProcess>

#include "app/network_contents_for_tests.h"
#include "app/road_shapes.h"
#include "app/window_test_support.h"

namespace roadmind {
namespace {

QString roadFolder() { return buildBin() + "/background_images"; }

TEST(ShippedRoadsTest, EveryRoadHasItsPictureWithTheStartOnTheRoad) {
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
    const NetworkContents before = NetworkContents::read(library());
    const std::vector<TestDriveRow> rows = testDrive(library(), roadFolder().toStdString(), expert);
    EXPECT_EQ(difference(before, NetworkContents::read(library())), "");
    ASSERT_EQ(rows.size(), shippedRoads().size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].road, shippedRoads()[i].title);
      EXPECT_EQ(rows[i].problem, "") << rows[i].road;
    }
    EXPECT_GE(rows[0].laps, 3);
    EXPECT_EQ(rows[0].unknownViews, 0);
    EXPECT_EQ(rows[0].offRoad, 0);
  }
}

TEST_F(TestDriveTest, WindowCommandShowsTheTableAndLeavesTheCarAndNetwork) {
  press(Qt::Key_Space, 12);
  const AppState& s = window->trainer().state();
  const CarPose pose = window->trainer().pose();
  const NetworkContents before = NetworkContents::read(library());
  window->findChild<QAction*>("mnuTestDrive")->trigger();
  ASSERT_EQ(dialogs.tables.size(), 1u);
  const ScriptedDialogs::Table& t = dialogs.tables.front();
  EXPECT_EQ(t.header, (QStringList{"Road", "Laps", "Unknown views", "Steps off the road"}));
  ASSERT_EQ(t.rows.size(), shippedRoads().size());
  EXPECT_EQ(t.rows[0], (QStringList{"demonstration", "3", "0", "0"}));
  EXPECT_EQ(difference(before, NetworkContents::read(library())), "");
  EXPECT_EQ(s.carX, pose.carX);
  EXPECT_EQ(s.carY, pose.carY);
  EXPECT_EQ(s.featureVector, pose.featureVector);
}

TEST_F(TestDriveTest, WindowCountsLapsUnknownViewsAndStepsOffTheRoad) {
  EXPECT_EQ(window->scoreText(), "Laps 0 | unknown views 0 | steps off the road 0 | lessons 0");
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
  press(Qt::Key_Return);
  EXPECT_TRUE(window->scoreText().endsWith("lessons 1")) << window->scoreText().toStdString();
}

TEST(ScriptedTestDriveTest, PrintsTheTableForEveryShippedRoad) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir runtime;
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  p.setProcessEnvironment(env);
  p.start(buildBin() + "/roadmind", {"--test-drive", demoKnowledgePath(buildBin())});
  ASSERT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n');
  const qsizetype header = lines.indexOf("road            laps  unknown views  steps off the road");
  ASSERT_GE(header, 0) << lines.join('\n').toStdString();
  for (size_t i = 0; i < shippedRoads().size(); ++i) {
    const QStringList row = lines.value(header + 1 + static_cast<qsizetype>(i)).split(' ', Qt::SkipEmptyParts);
    ASSERT_GE(row.size(), 4) << shippedRoads()[i].title;
    EXPECT_TRUE(
        lines[header + 1 + static_cast<qsizetype>(i)].startsWith(QString::fromStdString(shippedRoads()[i].title)));
  }
  const QStringList demo = lines.value(header + 1).split(' ', Qt::SkipEmptyParts);
  EXPECT_EQ(demo, (QStringList{"demonstration", "3", "0", "0"}));
}

}  // namespace
}  // namespace roadmind
