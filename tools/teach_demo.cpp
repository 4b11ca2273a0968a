// The demonstration teacher: drives the car round the demonstration road
// with Roadmind's own procedures and gives lessons as a person with the
// arrow keys and Enter would (corrections in steps of 5 degrees, 360 for
// none), from the start and from places and headings off the ideal line,
// until the network drives the circuit unaided in both driving styles.
// Then it saves the knowledge.
//
//   teach_demo ROAD.jpg OUTPUT.brn
#include <QFile>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "app/headless_view.h"
#include "app/road_shapes.h"
#include "app/scripted_drive.h"
#include "app/trainer.h"

namespace {

using roadmind::CircuitPoint;

constexpr int kLookAhead = 40;       // pixels along the centre line
constexpr int kMostCorrection = 45;  // degrees a lesson may teach
constexpr int kCheckSteps = 1500;    // more than three laps

class Teacher {
 public:
  Teacher(roadmind::Trainer& trainer, roadmind::HeadlessView& view)
      : trainer_(trainer), view_(view), line_(roadmind::demoCentreLine(1.0)) {}

  // The correction that points the car at the centre line ahead, in steps
  // of 5 degrees.
  int correctionAt(double x, double y, int heading) const {
    size_t nearest = 0;
    double best = 1e18;
    for (size_t i = 0; i < line_.size(); ++i) {
      const double d = (line_[i].x - x) * (line_[i].x - x) + (line_[i].y - y) * (line_[i].y - y);
      if (d < best) {
        best = d;
        nearest = i;
      }
    }
    const CircuitPoint& t = line_[(nearest + kLookAhead) % line_.size()];
    const double wanted = std::atan2(t.x - x, -(t.y - y)) * 180 / M_PI;
    double turn = std::fmod(wanted - heading + 540.0, 360.0) - 180.0;
    int c = static_cast<int>(std::lround(turn / 5)) * 5;
    return std::clamp(c, -kMostCorrection, kMostCorrection);
  }

  // The category a person's arrows and Enter give for a correction.
  int lessonCategory(int correction) const {
    if (correction == 0 || trainer_.state().committedCount == 0) return roadmind::kNoCorrection;
    return correction < 0 ? correction + 360 : correction;
  }

  // Drives `steps` steps in Trainee style; wherever the network does not
  // know the view, or answers other than the person would by more than 5
  // degrees, the person teaches that view and the step is made again.
  int teachDrive(int steps) {
    int lessons = 0;
    view_.expert = false;
    auto& s = trainer_.state();
    for (int i = 0; i < steps; ++i) {
      const int16_t x = s.carX, y = s.carY, heading = s.heading, top = s.historyTop;
      const int wanted = correctionAt(x, y, heading);
      trainer_.nextMove();
      const int answered = (s.heading - heading + 360) % 360;
      const int error = std::abs(((answered - (wanted + 360) % 360) + 540) % 360 - 180);
      if (trainer_.lastStepUnknown() || error > 5) {
        trainer_.learn(static_cast<uint16_t>(lessonCategory(wanted)));
        ++lessons;
        // Back to where the step began, and the step again.
        s.carX = x;
        s.carY = y;
        s.heading = heading;
        s.historyTop = top;
        trainer_.nextMove();
      }
      if (!roadmind::carOnRoad(s)) break;
    }
    return lessons;
  }

  // Puts the car down at a place and heading, as dropping it with the mouse
  // and turning it would.
  void place(double x, double y, int heading) {
    auto& s = trainer_.state();
    s.carX = static_cast<int16_t>(std::lround(x));
    s.carY = static_cast<int16_t>(std::lround(y));
    s.heading = static_cast<int16_t>((heading % 360 + 360) % 360);
    trainer_.moveCar(s.heading, 0, false);
    s.carPlaced = true;
    trainer_.extractFeatureVector();
  }

  // Three laps unaided from the start, in one style; returns the report.
  roadmind::DriveReport check(bool expert) {
    trainer_.resetCar();
    view_.expert = expert;
    roadmind::LapCounter laps(roadmind::demoCheckpoints());
    return roadmind::driveSteps(trainer_, kCheckSteps, laps);
  }

  const std::vector<CircuitPoint>& line() const { return line_; }

 private:
  roadmind::Trainer& trainer_;
  roadmind::HeadlessView& view_;
  std::vector<CircuitPoint> line_;
};

bool passes(const roadmind::DriveReport& r) { return r.unknownViews == 0 && r.offRoad == 0 && r.laps >= 3; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: teach_demo ROAD.jpg OUTPUT.brn\n");
    return 2;
  }
  const auto started = std::chrono::steady_clock::now();
  const QImage road = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
  if (road.isNull()) {
    std::fprintf(stderr, "teach_demo: cannot read %s\n", argv[1]);
    return 1;
  }
  roadmind::HeadlessView view(road.width(), road.height());
  for (int y = 0; y < road.height(); ++y)
    std::memcpy(view.roadPixel(0, y), road.constScanLine(y), static_cast<size_t>(road.width()) * 4);

  roadmind::OculonBinding oculon;
  std::string error;
  const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  if (!oculon.open(folder, error) || !oculon.verify(error)) {
    std::fprintf(stderr, "teach_demo: %s\n", error.c_str());
    return 1;
  }
  roadmind::Trainer trainer(oculon, view);
  trainer.start(nullptr);
  Teacher teacher(trainer, view);

  std::mt19937 rng(2024);
  int lessons = 0, rounds = 0;
  roadmind::DriveReport trainee, expert;
  for (; rounds < 60; ++rounds) {
    // A lap from the start, then drives from places off the ideal line.
    trainer.resetCar();
    lessons += teacher.teachDrive(500);
    for (int k = 0; k < 12; ++k) {
      const CircuitPoint& p = teacher.line()[rng() % teacher.line().size()];
      const double side = std::uniform_real_distribution<>(-14, 14)(rng);
      const double a = p.heading * M_PI / 180;
      teacher.place(p.x + side * std::cos(a), p.y + side * std::sin(a),
                    static_cast<int>(std::lround(p.heading)) + static_cast<int>(rng() % 41) - 20);
      lessons += teacher.teachDrive(60);
    }
    trainee = teacher.check(false);
    expert = teacher.check(true);
    if (passes(trainee) && passes(expert)) break;
  }
  const int neurons = oculon.NX_Read(REG_COMMITTED);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "teach_demo: %d neurons from %d lessons in %d rounds, %.1f s; unaided %d steps: "
      "Trainee %d laps, %d unknown, %d off road; Expert %d laps, %d unknown, %d off road\n",
      neurons, lessons, rounds + 1, seconds, kCheckSteps, trainee.laps, trainee.unknownViews, trainee.offRoad,
      expert.laps, expert.unknownViews, expert.offRoad);
  if (!passes(trainee) || !passes(expert)) {
    std::fprintf(stderr, "teach_demo: the network does not drive the circuit yet\n");
    return 1;
  }
  if (oculon.NX_SaveBRN(argv[2]) == 0) {
    std::fprintf(stderr, "teach_demo: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
