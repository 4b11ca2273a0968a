// The test drive: the network as it stands drives every shipped road by
// itself for a fixed number of steps from the road's start, and each road
// gets a row: laps, what became of unknown views, steps off the road, and
// the car's track.  A learner who teaches on one road sees at once whether
// the network drives the others, and how two networks compare.
//
// The car drives as it does in the window: in Trainee style a view no
// lesson knows stops it; in Expert style it always drives on, with the
// nearest lesson, and a view beyond that lesson's field is a guess.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/oculon_binding.h"

namespace roadmind {

inline constexpr int kTestDriveSteps = 1500;  // three laps of the demonstration road and more

// Where the car was after a step, and what the step met.
struct TrackPoint {
  enum Kind : uint8_t { OnRoad, OffRoad, Unknown, Guess };
  int16_t x = 0, y = 0;
  Kind kind = OnRoad;
};

struct TestDriveRow {
  std::string road;     // the road's title
  std::string picture;  // the road's picture file
  std::string problem;  // why it was not driven (its picture is missing), or empty
  int steps = 0;        // driven
  int laps = 0;
  int unknownViews = 0;
  int stoppedAt = 0;  // Trainee: the step whose unknown view stopped the car; 0 when none did
  int guesses = 0;    // Expert: steps whose view lay beyond the nearest lesson's field
  int offRoad = 0;
  TrackPoint start;
  std::vector<TrackPoint> track;  // one a step
};

// Drives each shipped road whose picture lies in `roadFolder`, in Expert
// style when `expert`.  The engine is given back exactly as it was.
std::vector<TestDriveRow> testDrive(OculonBinding& oculon, const std::string& roadFolder, bool expert,
                                    int steps = kTestDriveSteps);

// The same for the knowledge file at `path` (checked by the caller), with
// the engine's own network given back afterwards.
std::vector<TestDriveRow> testDriveFile(OculonBinding& oculon, const std::string& path, const std::string& roadFolder,
                                        bool expert, int steps = kTestDriveSteps);

// The results as a table, the same in the window and in scripted mode: a
// header, a row a road, and a legend that says what each column means.
// With `second`, two networks side by side: A's columns, then B's.
struct TestDriveTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::string title;   // the drive: steps, style and what an unknown view does
  std::string legend;  // one line
};
TestDriveTable testDriveTable(const std::vector<TestDriveRow>& first, const std::vector<TestDriveRow>* second,
                              bool expert, int steps = kTestDriveSteps);

// The table as plain text: the title, an empty line, the header and rows in
// columns two spaces apart, and the legend.
std::string testDriveText(const TestDriveTable& table);

}  // namespace roadmind
