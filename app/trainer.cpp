/*
 * Drives a car over a road picture and teaches or asks the Oculon network which turn to take at
 * each view. The free functions hold the step, clamp and view-square geometry without any state.
 * Trainer methods share the AppState `s_` and report every change to `view_`. start or attach must
 * run first: captureRoad fills roadImage, whose width and height bound every move, and attach sets
 * the region size that moveCar and extract use. moveCar sets roiX/roiY, which extract then reads,
 * and nextMove records each step in a ring that backTrack walks back through.
 */
#include "app/trainer.h"

#include <cmath>

#include "app/key_codes.h"

namespace roadmind {

namespace {
// theta = heading x 3.14 / 180 in double precision, then held as a float.
float headingRadians(int16_t heading) { return static_cast<float>(heading * 3.14 / 180); }
}  // namespace

// nearbyint follows the current rounding mode, which by default is to nearest with ties to even:
// 2.5 gives 2, 3.5 gives 4.
int16_t roundHalfEven(double v) { return static_cast<int16_t>(std::nearbyint(v)); }

namespace {
// The turn a category adds to the heading, -179 to 180.
int signedTurnOf(uint16_t category) {
  // Example: 345 gives -15, 360 gives 0 and 5 gives 5, so only 181 to 359 become left turns.
  const int t = (category & CATEGORY_MASK) % 360;
  return t <= 180 ? t : t - 360;
}
}  // namespace

// The added 360 makes C++'s negative remainder positive. Examples: 185 gives (364 % 360 + 360) %
// 360 - 179 = -175, and -180 gives (-1 + 360) % 360 - 179 = 180.
int16_t wrapTurn(int degrees) { return static_cast<int16_t>(((degrees + 179) % 360 + 360) % 360 - 179); }

// Picture y grows downward, so going forward subtracts the cosine. A negative speed gives a
// negative step, which runs the car backward. Example: heading 45 and speed 1 from (400, 300) give
// 403.53 → 404 and 296.46 → 296.
MoveEnd moveEnd(int16_t x, int16_t y, int16_t heading, int16_t speed, bool backward, int w, int h) {
  const float theta = headingRadians(heading);
  const double sinT = std::sin(theta), cosT = std::cos(theta);
  // 5 x kSpeedLimit = 6550 still fits 16 bits.
  const int16_t step = static_cast<int16_t>(5 * speed);
  MoveEnd end;
  if (!backward) {
    end.x = roundHalfEven(x + step * sinT);
    end.y = roundHalfEven(y - step * cosT);
  } else {
    end.x = roundHalfEven(x - step * sinT);
    end.y = roundHalfEven(y + step * cosT);
  }
  // 20 pixels inside the picture, tested in this order.
  const int16_t wantedX = end.x, wantedY = end.y;
  // The upper bound is applied last, so a picture narrower than 40 ends at w - 20: for w = 30, x
  // goes to 20 and then to 10.
  if (end.x < 20) end.x = 20;
  if (end.x > w - 20) end.x = static_cast<int16_t>(w - 20);
  if (end.y < 20) end.y = 20;
  if (end.y > h - 20) end.y = static_cast<int16_t>(h - 20);
  // Compared against the unclamped end, so held is set only when some bound actually moved the
  // point.
  end.held = end.x != wantedX || end.y != wantedY;
  return end;
}

// Places the square as moveCar does, 44 pixels ahead, rounded the same way, and counts the pixel
// centres that fall off the picture. Example: at (20, 300) heading 0, the square spans x -4 to 44,
// so 4 of its 48 columns lie outside: 4/48.
double offPictureShare(const CarPlace& place, int width, int height) {
  const float theta = headingRadians(place.heading);
  const double sinT = std::sin(theta), cosT = std::cos(theta);
  // The look-ahead point as MoveCar puts it, and the 48 x 48 square there.
  constexpr int kSide = 48;
  const double roiX = roundHalfEven(place.x + (kSide / 2 + 20) * sinT);
  const double roiY = roundHalfEven(place.y - (kSide / 2 + 20) * cosT);
  int outside = 0;
  // The centre of each pixel of the square, at lateral offset u and
  // forward offset v from the look-ahead point.
  for (int row = 0; row < kSide; ++row)
    for (int col = 0; col < kSide; ++col) {
      const double u = col + 0.5 - kSide / 2.0, v = kSide / 2.0 - row - 0.5;
      // u runs along the car's right (cos, sin) and v along its forward direction (sin, -cos), the
      // same frame as the outline corners in moveCar.
      const double x = roiX + u * cosT + v * sinT, y = roiY + u * sinT - v * cosT;
      if (x < 0 || y < 0 || x >= width || y >= height) ++outside;
    }
  return static_cast<double>(outside) / (kSide * kSide);
}

// pixels stays null until captureRoad has filled the image, so nothing is released before that.
Trainer::~Trainer() {
  if (s_.roadImage.pixels != nullptr) oculon_.VX_ReleaseImage(&s_.roadImage);
}

// The largest field is written after NX_Init and before any knowledge is loaded. A null or empty
// path loads nothing.
void Trainer::start(const char* knowledgePath) {
  oculon_.NX_Init();
  oculon_.NX_Write(REG_MAX_INFLUENCE_FIELD, largestField_);
  if (knowledgePath != nullptr && *knowledgePath != '\0') oculon_.NX_LoadBRN(knowledgePath);
  attach();
}

void Trainer::attach() {
  captureRoad();
  // The count the lessons go by is the network's own: with knowledge loaded,
  // the first lesson is not one for an empty network.
  s_.committedCount = static_cast<int16_t>(oculon_.NX_Read(REG_COMMITTED));
  view_.showNeurons(s_.committedCount);
  // 48 / 3 = 16 blocks a side and 16 x 16 = 256, the length the feature vector is passed to
  // NX_RecoVector with.
  s_.roiRegion.width = 48;
  s_.roiRegion.height = 48;
  s_.roiRegion.blockWidth = 3;
  s_.roiRegion.blockHeight = 3;
  // This must follow the region size, because moveCar places the view square from roiRegion.width
  // and height.
  resetCar();
}

void Trainer::captureRoad() {
  oculon_.PictureBoxToVX(nullptr, view_.roadSurface(), static_cast<uint16_t>(view_.roadWidth()),
                         static_cast<uint16_t>(view_.roadHeight()), &s_.roadImage);
}

void Trainer::moveCar(int16_t heading, int16_t speed, bool backward) {
  const float theta = headingRadians(heading);
  const double sinT = std::sin(theta), cosT = std::cos(theta);
  const MoveEnd end = moveEnd(s_.carX, s_.carY, heading, speed, backward, s_.roadImage.width, s_.roadImage.height);
  s_.carX = end.x;
  s_.carY = end.y;
  clamped_ = end.held;

  view_.placeCar(static_cast<float>(s_.carX - kCarSize / 2.0), static_cast<float>(s_.carY - kCarSize / 2.0));
  // Headings off the 5-degree grid show the nearest picture; past 357
  // that is the picture of 0 degrees again.
  const int picture = roundHalfEven(heading / 5.0 + 1);
  view_.showCarPicture(picture > kCarPictures ? 1 : picture);

  const int g = s_.roiRegion.width / 2, h2 = s_.roiRegion.height / 2;
  // The view centre is half the square plus 20 pixels ahead of the car: from (400, 300) at heading
  // 0 it is (400, 256).
  s_.roiX = roundHalfEven(s_.carX + (g + 20) * sinT);
  s_.roiY = roundHalfEven(s_.carY - (h2 + 20) * cosT);
  oculon_.RegionToPictureBox(&s_.roadImage, nullptr, view_.regionSurface(), static_cast<uint16_t>(s_.roiX),
                             static_cast<uint16_t>(s_.roiY), static_cast<uint16_t>(2 * g),
                             static_cast<uint16_t>(2 * h2), static_cast<uint16_t>(heading), 0);
  view_.regionChanged();

  // Corners at lateral offset u (to the right) and forward offset v; each
  // line starts where the previous one ends, so the outline closes exactly.
  auto corner = [&](int u, int v) {
    return std::pair<float, float>{static_cast<float>(s_.roiX + u * cosT + v * sinT),
                                   static_cast<float>(s_.roiY + u * sinT - v * cosT)};
  };
  // The corners are front-left, front-right, back-right and back-left, so the four lines go round
  // the square in order.
  const auto [x0, y0] = corner(-g, h2);
  const auto [x1, y1] = corner(g, h2);
  const auto [x2, y2] = corner(g, -h2);
  const auto [x3, y3] = corner(-g, -h2);
  OutlineLine lines[4];
  lines[0] = {x0, y0, x1, y1};
  lines[1] = {lines[0].x2, lines[0].y2, x2, y2};
  lines[2] = {lines[1].x2, lines[1].y2, x3, y3};
  lines[3] = {lines[2].x2, lines[2].y2, lines[0].x1, lines[0].y1};
  view_.setOutline(lines);
}

void Trainer::resetCar() {
  s_.heading = 0;
  s_.correction = 0;
  s_.speed = 1;
  s_.historyTop = 0;
  view_.showSpeed(25);
  view_.showCorrection(0);
  view_.showHeading(0);
  // On an 800 x 600 road this gives (400, 300). Speed 0 below only places and turns the car.
  s_.carX = roundHalfEven(view_.roadWidth() / 2.0);
  s_.carY = roundHalfEven(view_.roadHeight() / 2.0);
  moveCar(s_.heading, 0, false);
  s_.carPlaced = true;
  extractFeatureVector();
  view_.carPlaced();
}

void Trainer::backTrack() {
  // historyTop is the slot the next step will write, so the newest move is the one before it,
  // wrapping from 0 to the last slot.
  s_.historyTop = static_cast<int16_t>(s_.historyTop == 0 ? kHistorySlots - 1 : s_.historyTop - 1);
  const HistoryEntry& move = s_.history[s_.historyTop];
  s_.heading = move.heading;
  view_.showHeading(s_.heading);
  if (move.held) {
    // Run backwards, a move the edge cut short would overshoot its start.
    s_.carX = move.fromX;
    s_.carY = move.fromY;
    moveCar(s_.heading, 0, false);
  } else if (move.speed != 0) {
    moveCar(s_.heading, move.speed, true);
  }
  extractFeatureVector();
  view_.focusRoad();
}

void Trainer::extractFeatureVector() {
  extract();
  view_.viewChanged();
}

void Trainer::extract() {
  viewPlace_ = CarPlace{s_.carX, s_.carY, s_.heading};
  // The top-left corner of the square: 400 - 24 = 376 for a view centre of x 400.
  s_.roiRegion.left = static_cast<uint16_t>(roundHalfEven(s_.roiX - s_.roiRegion.width / 2.0));
  s_.roiRegion.top = static_cast<uint16_t>(roundHalfEven(s_.roiY - s_.roiRegion.height / 2.0));
  oculon_.VX_RotatedSubsample(&s_.roadImage, &s_.roiRegion, static_cast<uint16_t>(s_.heading), s_.featureVector.data());
}

void Trainer::learn(uint16_t category) {
  // A lesson is always evaluated in radial-basis mode: after an Expert step
  // every neuron in context would fire, so the lesson would commit nothing
  // and widen the fields of every other category.
  oculon_.NX_Write(REG_STATUS, 0);
  oculon_.NX_RecoVector(s_.featureVector.data(), 256);
  oculon_.NX_Write(REG_CATEGORY, category);
  s_.committedCount = static_cast<int16_t>(oculon_.NX_Read(REG_COMMITTED));
  view_.showNeurons(s_.committedCount);
  view_.showUnknown(false);
  // Cleared so that steering right after a lesson turns the car without taking a new view.
  // resetCar and setPose set it again, and nextMove extracts for itself.
  s_.carPlaced = false;
}

uint16_t Trainer::lessonCategory() const {
  // An empty network is always taught 360, whatever the correction. A left turn of -15 becomes
  // 345.
  if (s_.correction == 0 || s_.committedCount == 0) return kNoCorrection;
  return static_cast<uint16_t>(s_.correction < 0 ? s_.correction + 360 : s_.correction);
}

CarPlace Trainer::nextStepWithLesson() const {
  // The network is assumed to answer lessonCategory, added through signedTurnOf. Example: heading
  // 30 with correction 15 gives 45.
  const int turned = (s_.heading + signedTurnOf(lessonCategory())) % 360;
  const int16_t heading = static_cast<int16_t>(turned < 0 ? turned + 360 : turned);
  const MoveEnd end = moveEnd(s_.carX, s_.carY, heading, s_.speed, false, s_.roadImage.width, s_.roadImage.height);
  return CarPlace{end.x, end.y, heading};
}

void Trainer::lesson() {
  learn(lessonCategory());
  s_.correction = 0;
}

void Trainer::nextMove() {
  // The view is taken again because steering may have changed the heading since the last one.
  extract();
  oculon_.NX_Write(REG_STATUS, view_.expertStyle() ? STATUS_KNN : 0);
  oculon_.NX_RecoVector(s_.featureVector.data(), 256);
  const uint16_t distance = oculon_.NX_Read(REG_LAST_DISTANCE);
  // A distance of 0xFFFF is treated as no neuron firing. The heading is then kept, but the car
  // still takes its step below.
  lastStepUnknown_ = distance == 0xFFFF;
  if (lastStepUnknown_) {
    view_.showUnknown(true);
    view_.beep();
    view_.focusRoad();
    view_.setTimerRunning(false);
  } else {
    view_.showUnknown(false);
    // The degenerate bit is not a turn, and 360 is no turn at all.
    const int turn = (oculon_.NX_Read(REG_LAST_CATEGORY) & CATEGORY_MASK) % 360;
    // The turn is 0 to 359 and the heading 0 to 359, so one % 360 is enough.
    s_.heading = static_cast<int16_t>((s_.heading + turn) % 360);
  }
  const int16_t fromX = s_.carX, fromY = s_.carY;
  const int16_t slot = s_.historyTop;
  // The old entry is kept so that a step that stays stuck can be taken back out of the ring.
  const HistoryEntry overwritten = s_.history[slot];
  s_.history[slot] = HistoryEntry{s_.heading, s_.speed};
  s_.historyTop = static_cast<int16_t>(s_.historyTop == kHistorySlots - 1 ? 0 : s_.historyTop + 1);
  moveCar(s_.heading, s_.speed, false);
  // Pushed against the edge the car would stay there, step after step.
  lastStepAtEdge_ = clamped_ && s_.speed != 0;
  if (lastStepAtEdge_) {
    if (s_.carX == fromX && s_.carY == fromY) {
      // A stuck step is no step: Backspace goes straight past it.
      s_.history[slot] = overwritten;
      s_.historyTop = slot;
    } else {
      // backTrack returns to fromX/fromY for this entry instead of running the clamped step
      // backward.
      s_.history[slot].held = true;
      s_.history[slot].fromX = fromX;
      s_.history[slot].fromY = fromY;
    }
  }
  if (lastStepAtEdge_) {
    view_.setTimerRunning(false);
    view_.carAtEdge();
  }
  view_.showHeading(s_.heading);
  view_.stepTaken();
  view_.processPendingEvents();
}

void Trainer::forget() {
  // Writing 0 to the committed count empties the network in the tests, and the largest field goes
  // back to its start-up value.
  oculon_.NX_Write(REG_COMMITTED, 0);
  oculon_.NX_Write(REG_MAX_INFLUENCE_FIELD, largestField_);
  s_.committedCount = 0;
  view_.showNeurons(0);
  resetCar();
  view_.focusRoad();
}

CarPose Trainer::pose() const {
  return CarPose{s_.carX,       s_.carY,      s_.heading,       s_.correction, s_.speed,
                 s_.historyTop, s_.carPlaced, s_.featureVector, viewPlace_};
}

void Trainer::setPose(const CarPose& p) {
  s_.carX = p.carX;
  s_.carY = p.carY;
  s_.heading = p.heading;
  s_.correction = p.correction;
  s_.speed = p.speed;
  s_.historyTop = p.historyTop;
  s_.carPlaced = p.carPlaced;
  // The car is redrawn before the saved feature vector and viewPlace_ are restored. The view
  // therefore stays as it was when the pose was taken, not one taken at the new place.
  moveCar(s_.heading, 0, false);
  s_.featureVector = p.featureVector;
  viewPlace_ = p.viewPlace;
  showValues();
  view_.viewChanged();
  view_.carPlaced();
}

void Trainer::showValues() {
  view_.showSpeed(25 * s_.speed);
  view_.showCorrection(s_.correction);
  view_.showHeading(s_.heading);
}

void Trainer::setCommittedCount(int16_t count) {
  s_.committedCount = count;
  view_.showNeurons(count);
}

void Trainer::steer(int newCorrection) {
  s_.correction = wrapTurn(newCorrection);
  // The correction is added to the heading on every press, so three right presses give 5 + 10 + 15
  // = 30 degrees.
  const int turned = (s_.heading + s_.correction) % 360;
  s_.heading = static_cast<int16_t>(turned < 0 ? turned + 360 : turned);
  moveCar(s_.heading, 0, false);
  if (s_.carPlaced) extractFeatureVector();
}

void Trainer::keyDown(int16_t code) {
  switch (code) {
    case keys::kBackspace: backTrack(); break;
    case keys::kEnter:
      if (lessonRunner_) lessonRunner_();
      else lesson();
      break;
    case keys::kSpace: nextMove(); break;
    // Reversing direction restarts the correction at ∓5. Any other previous key, even an unrelated
    // one, lets it keep growing: Right, Shift, Left gives 5 - 5 = 0.
    case keys::kLeft: steer(s_.lastKey == keys::kRight ? -5 : s_.correction - 5); break;
    case keys::kRight: steer(s_.lastKey == keys::kLeft ? 5 : s_.correction + 5); break;
    case keys::kZero: clearCorrection(); break;
    case keys::kEscape: view_.setTimerRunning(false); break;
    case keys::kUp:
      if (s_.speed < kSpeedLimit) ++s_.speed;
      view_.showSpeed(25 * s_.speed);
      break;
    case keys::kDown:
      if (s_.speed > -kSpeedLimit) --s_.speed;
      view_.showSpeed(25 * s_.speed);
      break;
    case keys::kSlash: view_.setTimerRunning(!view_.timerRunning()); break;
    default: break;
  }
  view_.showCorrection(s_.correction);
  view_.showHeading(s_.heading);
  // lastKey is stored for every code, handled or not.
  s_.lastKey = code;
}

void Trainer::clearCorrection() {
  s_.correction = 0;
  view_.showCorrection(0);
}

void Trainer::runClicked() {
  view_.focusRoad();
  view_.setTimerRunning(true);
}

void Trainer::stopClicked() {
  view_.setTimerRunning(false);
  view_.focusRoad();
}

}  // namespace roadmind
