/*
 * Runs the test drive and turns its results into a table and plain text. For each shipped road,
 * driveOne reads the road's JPEG through the library, copies it into a headless view, attaches a
 * Trainer and steps it, counting laps, unknown views, guesses and steps off the road and keeping
 * one track point a step. testDrive captures the network image before any road and restores it
 * after the last, because driving writes engine registers. testDriveFile wraps that in its own
 * capture and restore around loading another knowledge file. testDriveTable and testDriveText only
 * read the rows they are given.
 */
#include "app/test_drive.h"

#include <algorithm>
#include <cstdio>

#include "app/headless_view.h"
#include "app/network_state.h"
#include "app/road_shapes.h"
#include "app/scripted_drive.h"

namespace roadmind {

namespace {

TestDriveRow driveOne(OculonBinding& oculon, const RoadShape& road, const std::string& path, bool expert, int steps,
                      const std::vector<FieldAndCategory>& neurons) {
  TestDriveRow row;
  row.road = road.title;
  row.picture = path;
  VXImage picture{};
  oculon.JPEGFileToVX(path.c_str(), &picture);
  // The library's last file error becomes the row's problem; an empty string means the picture was
  // read.
  row.problem = oculon.NX_LastFileError();
  // Only 1- and 3-byte pixels are copied below, so any other layout is refused here.
  if (row.problem.empty() && picture.bytesPerPixel != 1 && picture.bytesPerPixel != 3)
    row.problem = path + ": not a grey or colour picture";
  if (row.problem.empty()) {
    HeadlessView view(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        // stride is a row's length in bytes: with stride 2400 and 3 bytes a pixel, pixel (2, 1)
        // starts at byte 2406.
        const uint8_t* in = picture.pixels + y * picture.stride + x * picture.bytesPerPixel;
        uint8_t* out = view.roadPixel(x, y);
        // A grey pixel's one byte goes to all three channels; a colour pixel's bytes are copied in
        // order.
        for (int c = 0; c < 3; ++c) out[c] = in[picture.bytesPerPixel == 3 ? c : 0];
      }
    view.expert = expert;
    Trainer trainer(oculon, view);
    trainer.attach();  // the car at the road's start: the middle, heading up
    const AppState& s = trainer.state();
    // Read after attach, so the track begins where the Trainer put the car.
    row.start = TrackPoint{s.carX, s.carY, TrackPoint::OnRoad};
    row.track.reserve(static_cast<size_t>(steps));
    // A new counter for each road, so laps never carry over from one road to the next.
    LapCounter laps(checkpoints(road));
    for (int i = 0; i < steps; ++i) {
      trainer.nextMove();
      ++row.steps;
      TrackPoint p{s.carX, s.carY, TrackPoint::OnRoad};
      if (!carOnRoad(s)) {
        ++row.offRoad;
        p.kind = TrackPoint::OffRoad;
      }
      // Unknown overrides OffRoad in the point's kind, though both counts still rise.
      if (trainer.lastStepUnknown()) {
        ++row.unknownViews;
        p.kind = TrackPoint::Unknown;
      } else if (expert) {
        // Every neuron answers in Expert: the nearest one's field tells a
        // sure answer from a guess.
        const uint16_t distance = oculon.NX_Read(REG_LAST_DISTANCE);
        // REG_NEURON_ID is taken as 1-based; an id of 0, or one past the neurons read at the
        // start, counts no guess.
        const int nearest = oculon.NX_Read(REG_NEURON_ID) - 1;
        // A distance equal to the field counts as a guess: field 40 and distance 40 is one.
        if (nearest >= 0 && nearest < static_cast<int>(neurons.size()) && distance >= neurons[nearest].influenceField) {
          ++row.guesses;
          // A guess only replaces OnRoad, so an off-road guess keeps its OffRoad mark.
          if (p.kind == TrackPoint::OnRoad) p.kind = TrackPoint::Guess;
        }
      }
      row.track.push_back(p);
      if (laps.passed(s.carX, s.carY)) ++row.laps;
      // As in the window, an unknown view stops a Trainee car.
      if (!expert && trainer.lastStepUnknown()) {
        row.stoppedAt = row.steps;
        break;
      }
    }
  }
  // Released whether or not the road was driven, whenever the library handed back pixels.
  if (picture.pixels != nullptr) oculon.VX_ReleaseImage(&picture);
  return row;
}

}  // namespace

std::vector<TestDriveRow> testDrive(OculonBinding& oculon, const std::string& roadFolder, bool expert, int steps) {
  // Driving writes the mode, the read-out and the first free neuron.
  const NetworkImage network = NetworkImage::capture(oculon);
  // Read once, for the committed neurons, before any road is driven.
  const std::vector<FieldAndCategory> neurons = readFieldsAndCategories(oculon, oculon.NX_Read(REG_COMMITTED));
  std::vector<TestDriveRow> rows;
  for (const RoadShape& road : shippedRoads())
    rows.push_back(driveOne(oculon, road, roadFolder + "/" + road.name + ".jpg", expert, steps, neurons));
  network.restore(oculon);
  return rows;
}

std::vector<TestDriveRow> testDriveFile(OculonBinding& oculon, const std::string& path, const std::string& roadFolder,
                                        bool expert, int steps) {
  const NetworkImage network = NetworkImage::capture(oculon);
  // The loaded network lasts only until the outer restore below, which brings back the engine's
  // own network after testDrive's inner capture and restore.
  oculon.NX_LoadBRN(path.c_str());
  std::vector<TestDriveRow> rows = testDrive(oculon, roadFolder, expert, steps);
  network.restore(oculon);
  return rows;
}

TestDriveTable testDriveTable(const std::vector<TestDriveRow>& first, const std::vector<TestDriveRow>* second,
                              bool expert, int steps) {
  TestDriveTable t;
  t.title = std::to_string(steps) + " steps on each road from its start, " +
            (expert ? "Expert style: the car always drives on with the nearest lesson"
                    : "Trainee style: a view no lesson knows stops the car, as in the window");
  const std::string middle = expert ? "guesses" : "stopped by an unknown view";
  const std::vector<std::string> columns = {"laps", middle, "steps off the road"};
  t.header.push_back("road");
  for (const char* network : {"A ", "B "}) {
    // With no second network the header stops after A's columns, and they carry no "A " prefix.
    if (second == nullptr && std::string(network) == "B ") break;
    // With two networks: road, A laps, A middle, A steps off the road, then the same for B, seven
    // columns.
    for (const std::string& c : columns) t.header.push_back(second == nullptr ? c : network + c);
  }
  // Rows follow first; a road that second lacks or that was not driven fills that network's three
  // cells with "-", "not driven", "-", so every row keeps the header's width.
  for (size_t r = 0; r < first.size(); ++r) {
    std::vector<std::string> row{first[r].road};
    for (const std::vector<TestDriveRow>* rows : {&first, second}) {
      if (rows == nullptr) continue;
      const TestDriveRow* d = r < rows->size() ? &(*rows)[r] : nullptr;
      if (d == nullptr || !d->problem.empty()) {
        row.insert(row.end(), {"-", "not driven", "-"});
        continue;
      }
      row.push_back(std::to_string(d->laps));
      if (expert) row.push_back(std::to_string(d->guesses));
      else row.push_back(d->stoppedAt > 0 ? "at step " + std::to_string(d->stoppedAt) : "no");
      row.push_back(std::to_string(d->offRoad));
    }
    t.rows.push_back(std::move(row));
  }
  t.legend = "laps: times round the road; ";
  t.legend += expert ? "guesses: steps whose view lay beyond the field of the nearest lesson, where the car drove on "
                       "with that lesson's turn; "
                     : "stopped by an unknown view: the step at which a view no lesson's field holds stopped the car "
                       "(its drive on that road ends there), or no; ";
  t.legend += "steps off the road: steps that ended with the car's centre on the grass";
  if (second != nullptr) t.legend += "; A: the first network, B: the second";
  return t;
}

std::string testDriveText(const TestDriveTable& t) {
  // Each column is as wide as its longest header or cell.
  std::vector<size_t> width(t.header.size());
  for (size_t c = 0; c < t.header.size(); ++c) {
    width[c] = t.header[c].size();
    for (const auto& row : t.rows)
      if (c < row.size()) width[c] = std::max(width[c], row[c].size());
  }
  auto line = [&](const std::vector<std::string>& cells) {
    std::string out;
    for (size_t c = 0; c < width.size(); ++c) {
      // A short row is padded with empty cells.
      const std::string cell = c < cells.size() ? cells[c] : "";
      // width[c] was taken over every row, so it is at least cell.size() here.
      const std::string pad(width[c] - cell.size(), ' ');
      if (c > 0) out += "  ";
      // The road's name to the left, the results to the right.
      out += c == 0 ? cell + pad : pad + cell;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "\n";
  };
  std::string out = t.title + "\n\n" + line(t.header);
  for (const auto& row : t.rows) out += line(row);
  // An empty line parts the rows from the legend.
  return out + "\n" + "Legend: " + t.legend + "\n";
}

}  // namespace roadmind
