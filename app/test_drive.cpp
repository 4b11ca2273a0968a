#include "app/test_drive.h"

#include <cstdio>

#include "app/headless_view.h"
#include "app/network_state.h"
#include "app/road_shapes.h"
#include "app/scripted_drive.h"

namespace roadmind {

namespace {

TestDriveRow driveOne(OculonBinding& oculon, const RoadShape& road, const std::string& path, bool expert, int steps) {
  TestDriveRow row;
  row.road = road.title;
  VXImage picture{};
  oculon.JPEGFileToVX(path.c_str(), &picture);
  row.problem = oculon.NX_LastFileError();
  if (row.problem.empty() && picture.bytesPerPixel != 1 && picture.bytesPerPixel != 3)
    row.problem = path + ": not a grey or colour picture";
  if (row.problem.empty()) {
    HeadlessView view(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const uint8_t* in = picture.pixels + y * picture.stride + x * picture.bytesPerPixel;
        uint8_t* out = view.roadPixel(x, y);
        for (int c = 0; c < 3; ++c) out[c] = in[picture.bytesPerPixel == 3 ? c : 0];
      }
    view.expert = expert;
    Trainer trainer(oculon, view);
    trainer.attach();  // the car at the road's start: the middle, heading up
    LapCounter laps(checkpoints(road));
    const DriveReport report = driveSteps(trainer, steps, laps);
    row.laps = report.laps;
    row.unknownViews = report.unknownViews;
    row.offRoad = report.offRoad;
  }
  if (picture.pixels != nullptr) oculon.VX_ReleaseImage(&picture);
  return row;
}

}  // namespace

std::vector<TestDriveRow> testDrive(OculonBinding& oculon, const std::string& roadFolder, bool expert, int steps) {
  // Driving writes the mode, the read-out and the first free neuron.
  const NetworkImage network = NetworkImage::capture(oculon);
  std::vector<TestDriveRow> rows;
  for (const RoadShape& road : shippedRoads())
    rows.push_back(driveOne(oculon, road, roadFolder + "/" + road.name + ".jpg", expert, steps));
  network.restore(oculon);
  return rows;
}

std::string testDriveTable(const std::vector<TestDriveRow>& rows) {
  std::string out = "road            laps  unknown views  steps off the road\n";
  char line[256];
  for (const TestDriveRow& r : rows) {
    if (!r.problem.empty())
      std::snprintf(line, sizeof line, "%-14s  not driven: %s\n", r.road.c_str(), r.problem.c_str());
    else
      std::snprintf(line, sizeof line, "%-14s  %4d  %13d  %18d\n", r.road.c_str(), r.laps, r.unknownViews, r.offRoad);
    out += line;
  }
  return out;
}

}  // namespace roadmind
