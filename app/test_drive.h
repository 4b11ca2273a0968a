// The test drive: the network as it stands drives every shipped road by
// itself for a fixed number of steps from the road's start, and each road
// gets a row: laps, unknown views, steps off the road.  A learner who
// teaches on one road sees at once whether the network drives the others.
#pragma once

#include <string>
#include <vector>

#include "app/oculon_binding.h"

namespace roadmind {

inline constexpr int kTestDriveSteps = 1500;  // three laps of the demonstration road and more

struct TestDriveRow {
  std::string road;     // the road's title
  std::string problem;  // why it was not driven (its picture is missing), or empty
  int laps = 0;
  int unknownViews = 0;
  int offRoad = 0;
};

// Drives each shipped road whose picture lies in `roadFolder`, in Expert
// style when `expert`.  The engine is given back exactly as it was.
std::vector<TestDriveRow> testDrive(OculonBinding& oculon, const std::string& roadFolder, bool expert,
                                    int steps = kTestDriveSteps);

// The rows as a table of plain text, a header line first.
std::string testDriveTable(const std::vector<TestDriveRow>& rows);

}  // namespace roadmind
