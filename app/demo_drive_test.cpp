// End to end: Roadmind started with its demonstration road and knowledge
// drives at least three laps by itself in both styles, never meeting an
// unknown view and never leaving the road.
#include "app/scripted_drive.h"
#include "app/window_test_support.h"

namespace roadmind {
namespace {

class DemoDriveTest : public ::testing::TestWithParam<bool> {};

TEST_P(DemoDriveTest, DrivesThreeLapsOnTheRoad) {
  const QString program = buildBin();
  ASSERT_TRUE(QFileInfo::exists(demoBackgroundPath(program)));
  ASSERT_TRUE(QFileInfo::exists(demoKnowledgePath(program)));
  QVector<QPixmap> cars;
  ASSERT_EQ(loadCarPictures(*findTemplateFolder(program), cars), "");
  ScriptedDialogs dialogs;
  MainWindow window(library(), program, *findTemplateFolder(program), cars, &dialogs);
  window.start();
  EXPECT_GT(window.text("TxtNeurons")->text().toInt(), 0);
  EXPECT_EQ(window.trainer().state().committedCount, window.text("TxtNeurons")->text().toInt())
      << "the lessons go by the loaded network's count";
  window.driveOption(GetParam() ? 1 : 0)->setChecked(true);

  LapCounter laps(demoCheckpoints());
  int steps = 0;
  bool everyStepOnRoad = true;
  DriveReport report;
  // Step by step, so that every position is checked.
  while (laps.laps() < 3 && steps < 2000) {
    report = driveSteps(window.trainer(), 1, laps);
    ++steps;
    ASSERT_EQ(report.unknownViews, 0) << "step " << steps;
    everyStepOnRoad = everyStepOnRoad && report.offRoad == 0;
  }
  EXPECT_GE(laps.laps(), 3);
  EXPECT_TRUE(everyStepOnRoad);
}

INSTANTIATE_TEST_SUITE_P(BothStyles, DemoDriveTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Expert" : "Trainee"; });

}  // namespace
}  // namespace roadmind
