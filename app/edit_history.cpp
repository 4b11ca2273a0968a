/*
 * Keeps the undo history of the trainer's edits: lessons, Forget, knowledge loads, painted
 * strokes, car drags and background changes each become a QUndoCommand pushed onto one stack.
 * Every command works through the shared EditTarget, which bundles the network binding, the
 * trainer, the road canvas, the knowledge and road version trackers, the lesson log and a report
 * callback. A command's first redo, run by the push itself, performs the action and records what
 * undo and later redos need. Later redos replay that recorded result instead of repeating the
 * action. Commands that change the knowledge or the road also step a WorkVersion, so the saved or
 * unsaved state follows undo and redo.
 */
#include "app/edit_history.h"

#include <QUndoCommand>
#include <algorithm>
#include <optional>

#include "app/network_panel_model.h"
#include "app/network_state.h"

namespace roadmind {

namespace {

// The log of a network whose lessons were taught at `places`.
LessonLog lessonsOf(const std::vector<LessonPlace>& places) {
  LessonLog log;
  log.places = places;
  // given is taken from the last place's number, so places must be in the order they were taught.
  // With no places it is 0.
  log.given = places.empty() ? 0 : places.back().number;
  return log;
}

std::vector<LessonMark> marksOf(const std::vector<LessonPlace>& places) {
  std::vector<LessonMark> marks;
  for (const LessonPlace& p : places) marks.push_back({QPoint(p.markX, p.markY), turnOf(p.category)});
  return marks;
}

// A command whose first redo does the action itself and records what it
// needs; later redos give the recorded result back.
class Edit : public QUndoCommand {
 public:
  Edit(EditTarget& t, const QString& text) : t_(t) { setText(text); }
  // push calls redo at once, so the first call is the action itself; any redo after an undo takes
  // the replay path.
  void redo() final {
    if (!done_) {
      firstRedo();
      done_ = true;
    } else {
      redoAgain();
    }
  }

 protected:
  virtual void firstRedo() = 0;
  virtual void redoAgain() = 0;
  // Nothing is reported when no callback is set.
  void report(const QString& line) {
    if (t_.report) t_.report(line);
  }
  EditTarget& t_;

 private:
  bool done_ = false;
};

// A command's step from one version of a piece of work (the knowledge or
// the road) to a new one, and back with its undo.
class VersionStep {
 public:
  // Records the current version and name, then moves the work to a fresh version from next(). The
  // name stays as it was unless rename follows.
  void take(WorkVersion& work) {
    work_ = &work;
    before_ = work.current();
    nameBefore_ = nameAfter_ = work.name();
    after_ = work.next();
    work.set(after_);
  }
  // The name the work has once the command is done, when it changes it.
  void rename(const QString& name) {
    // Uses work_, so take must have run first or this dereferences null.
    nameAfter_ = name;
    work_->setName(name);
  }
  void enterAfter() const {
    work_->set(after_);
    work_->setName(nameAfter_);
  }
  void enterBefore() const {
    work_->set(before_);
    work_->setName(nameBefore_);
  }

 private:
  WorkVersion* work_ = nullptr;
  int before_ = 0, after_ = 0;
  QString nameBefore_, nameAfter_;
};

// A command that changes the knowledge: it moves the knowledge version.
class KnowledgeEdit : public Edit {
 public:
  using Edit::Edit;

 protected:
  void enterAfter() { version_.enterAfter(); }
  void enterBefore() { version_.enterBefore(); }
  // Called once, in the first redo, after the network has already changed.
  void newVersion() { version_.take(t_.knowledge); }
  void rename(const QString& name) { version_.rename(name); }

 private:
  VersionStep version_;
};

class LessonCommand : public KnowledgeEdit {
 public:
  explicit LessonCommand(EditTarget& t) : KnowledgeEdit(t, "Lesson") {}

 private:
  struct Taught {
    int16_t committedCount, correction;
    bool carPlaced;
  };
  Taught taught() const {
    const AppState& s = t_.trainer.state();
    return {s.committedCount, s.correction, s.carPlaced};
  }
  void show(const Taught& v) {
    AppState& s = t_.trainer.state();
    s.correction = v.correction;
    s.carPlaced = v.carPlaced;
    t_.trainer.setCommittedCount(v.committedCount);
    t_.trainer.showValues();
  }
  // The lesson number is the log's given plus one. Facts about the network (committed count,
  // largest field) are read before the lesson. The lesson runs between LessonChange begin and
  // finish, so change_ holds the network before and after it for undo and redo.
  void firstRedo() override {
    before_ = taught();
    LessonFacts facts;
    facts.number = number_ = t_.lessons.given + 1;
    facts.category = t_.trainer.lessonCategory();
    // The lesson is marked as the first of an empty network only when no neuron was committed
    // before it.
    facts.firstOfEmptyNetwork = before_.committedCount == 0;
    facts.committedBefore = t_.oculon.NX_Read(REG_COMMITTED);
    facts.largestField = t_.oculon.NX_Read(REG_MAX_INFLUENCE_FIELD);
    facts.offPicture = t_.trainer.viewOffPicture();
    const AppState& s = t_.trainer.state();
    mark_ = LessonMark{QPoint(s.carX, s.carY), turnOf(facts.category)};
    const CarPlace view = t_.trainer.viewPlace();
    place_ = LessonPlace{number_, facts.category, view.x, view.y, view.heading, s.carX, s.carY, -1, false};
    change_ = LessonChange::begin(t_.oculon);
    t_.trainer.lesson();
    change_.finish(t_.oculon);
    after_ = taught();
    newVersion();

    facts.committedAfter = t_.oculon.NX_Read(REG_COMMITTED);
    facts.fieldsBefore = change_.before().fields;
    facts.fieldsAfter = change_.after().fields;
    // A lesson that raised the count is read at index committedBefore: with 5 neurons before,
    // neuron 5 is read as the one made. Otherwise, for a nonzero category, the nearest existing
    // neuron of that category is named.
    if (facts.committedAfter > facts.committedBefore) {
      const NeuronRecord made = readNeuron(t_.oculon, facts.committedBefore);
      facts.newNeuronCategory = made.category;
      facts.newNeuronField = made.influenceField;
    } else if (facts.category != 0) facts.knownBy = nearestNeuronOfCategory(t_.oculon, s.featureVector, facts.category);
    report_ = QString::fromStdString(lessonReport(facts));
    place_.made = facts.committedAfter > facts.committedBefore;
    // With no new neuron and category 0, knownBy keeps whatever value LessonFacts started with.
    place_.neuron = place_.made ? facts.committedBefore : facts.knownBy;
    // The car's drive with this many lessons is measured afresh.
    std::erase_if(t_.lessons.progress, [&](const ProgressPoint& p) { return p.lessons >= number_; });
    given(report_);
  }
  // Replays the stored network change instead of teaching again, then restores the trainer's
  // values and the version from after the lesson.
  void redoAgain() override {
    change_.redo(t_.oculon);
    show(after_);
    enterAfter();
    given("Redone: " + report_);
  }
  // Pops the last place and the last mark, which given added for this lesson; the stack undoes
  // commands newest first, so these are still the last ones.
  void undo() override {
    change_.undo(t_.oculon);
    show(before_);
    enterBefore();
    t_.lessons.given = number_ - 1;
    t_.lessons.last = "Undone: " + report_;
    if (!t_.lessons.places.empty()) t_.lessons.places.pop_back();
    std::vector<LessonMark> marks = t_.road.lessonMarks();
    if (!marks.empty()) marks.pop_back();
    t_.road.setLessonMarks(std::move(marks));
    report("Undone: " + report_);
  }
  // Shared by the first redo and later redos. The log's last text is always the bare report, while
  // the reported line may carry the Redone prefix.
  void given(const QString& line) {
    t_.lessons.given = number_;
    t_.lessons.last = report_;
    t_.lessons.places.push_back(place_);
    std::vector<LessonMark> marks = t_.road.lessonMarks();
    marks.push_back(mark_);
    t_.road.setLessonMarks(std::move(marks));
    report(line);
  }

  LessonChange change_;
  Taught before_{}, after_{};
  int number_ = 0;
  LessonMark mark_{};
  LessonPlace place_;
  QString report_;
};

// Forget and knowledge loads replace the whole network and put the car
// back in the middle; the new network starts with no lessons.
class NetworkCommand : public KnowledgeEdit {
 public:
  using KnowledgeEdit::KnowledgeEdit;

 protected:
  // The lesson marks and the lessons' log go with the lessons.
  void recordBefore() {
    // Must run before the action touches the network, because it captures the whole network image,
    // the count, the car pose, the marks and the log. It then clears the marks and the log.
    network_ = NetworkImage::capture(t_.oculon);
    count_ = t_.trainer.state().committedCount;
    pose_ = t_.trainer.pose();
    marks_ = t_.road.lessonMarks();
    log_ = t_.lessons;
    startFresh();
  }
  void startFresh() {
    t_.road.setLessonMarks({});
    t_.lessons = {};
  }
  // Restores the captured network, count, pose, marks and log exactly, then moves the knowledge
  // back to its earlier version and name.
  void undo() override {
    network_.restore(t_.oculon);
    t_.trainer.setCommittedCount(count_);
    t_.trainer.setPose(pose_);
    t_.road.setLessonMarks(marks_);
    t_.lessons = log_;
    enterBefore();
    report("Undone: " + text());
  }

 private:
  NetworkImage network_;
  int16_t count_ = 0;
  CarPose pose_;
  std::vector<LessonMark> marks_;
  LessonLog log_;
};

class ForgetCommand : public NetworkCommand {
 public:
  explicit ForgetCommand(EditTarget& t) : NetworkCommand(t, "Forget") {}

 private:
  void firstRedo() override {
    recordBefore();
    t_.trainer.forget();
    newVersion();
    // An empty name detaches the knowledge from any file.
    rename({});  // the lessons that follow are no longer those of the file
    report(kForgotten);
  }
  void redoAgain() override {
    // Runs forget again rather than restoring an image. The marks and the log are cleared again
    // because undo put them back.
    t_.trainer.forget();
    startFresh();
    enterAfter();
    report(kForgotten);
  }
  static constexpr const char* kForgotten = "Forgot every lesson: the network is empty";
};

class LoadKnowledgeCommand : public NetworkCommand {
 public:
  LoadKnowledgeCommand(EditTarget& t, QByteArray path, QString name, std::vector<LessonPlace> places)
      : NetworkCommand(t, "Load Knowledge"),
        path_(std::move(path)),
        name_(std::move(name)),
        places_(std::move(places)) {}

 private:
  // The loaded file's lesson places become both the log and the marks on the road.
  void keptLessons() {
    t_.lessons = lessonsOf(places_);
    t_.road.setLessonMarks(marksOf(places_));
  }
  void firstRedo() override {
    recordBefore();
    keptLessons();
    // The committed count is taken from NX_LoadBRN's return value.
    t_.trainer.setCommittedCount(static_cast<int16_t>(t_.oculon.NX_LoadBRN(path_.constData())));
    t_.trainer.resetCar();
    // The loaded network is captured so that redo restores it without reading the file again.
    loaded_ = NetworkImage::capture(t_.oculon);
    newVersion();
    rename(name_);
    // The knowledge matches its file just after a load, so it counts as saved.
    t_.knowledge.markSaved(name_);
    report(loadedText());
  }
  void redoAgain() override {
    loaded_.restore(t_.oculon);
    t_.trainer.setCommittedCount(static_cast<int16_t>(loaded_.committed()));
    t_.trainer.resetCar();
    // startFresh clears what undo restored; keptLessons then puts the file's lessons back in its
    // place.
    startFresh();
    keptLessons();
    enterAfter();
    report(loadedText());
  }
  QString loadedText() const {
    const int n = loaded_.committed();
    // One neuron gives "1 neuron"; two give "2 neurons".
    return QString("Loaded %1: %2 neuron%3").arg(name_).arg(n).arg(n == 1 ? "" : "s");
  }

  QByteArray path_;
  QString name_;
  std::vector<LessonPlace> places_;
  NetworkImage loaded_;
};

class StrokeCommand : public Edit {
 public:
  StrokeCommand(EditTarget& t, Stroke stroke) : Edit(t, "Painting"), stroke_(std::move(stroke)) {}

 private:
  // The stroke is already on the canvas when the command is pushed. The first redo only has the
  // trainer read the road again and steps the road version.
  void firstRedo() override {  // already painted
    t_.trainer.captureRoad();
    version_.take(t_.roadWork);
  }
  void redoAgain() override {
    put(stroke_.after);
    version_.enterAfter();
    report("Redone: a painted stroke");
  }
  void undo() override {
    put(stroke_.before);
    version_.enterBefore();
    report("Undone: a painted stroke");
  }
  void put(const QImage& pixels) {
    // The saved pixels are put back at the stroke area's top-left. The trainer then reads the road
    // again so its copy matches the canvas.
    t_.road.putPixels(stroke_.area.topLeft(), pixels);
    t_.trainer.captureRoad();
  }

  Stroke stroke_;
  VersionStep version_;
};

class CarDragCommand : public Edit {
 public:
  // after_ is the trainer's pose when the command is made, so carDragged must be called after the
  // drag, with the pose from before it.
  CarDragCommand(EditTarget& t, const CarPose& before)
      : Edit(t, "Car Move"), before_(before), after_(t.trainer.pose()) {}

 private:
  void firstRedo() override {}  // already dragged
  void redoAgain() override {
    t_.trainer.setPose(after_);
    report("Redone: the car's move");
  }
  void undo() override {
    t_.trainer.setPose(before_);
    report("Undone: the car's move");
  }

  CarPose before_, after_;
};

// Clear background and Load Background: a new road picture and the car in
// the middle of it.
class BackgroundCommand : public Edit {
 public:
  BackgroundCommand(EditTarget& t, const QString& text, std::optional<QImage> picture, QString name = {})
      : Edit(t, text), picture_(std::move(picture)), name_(std::move(name)) {}

 private:
  // The old picture and pose are saved before put replaces them, so undo can restore both exactly.
  void firstRedo() override {
    before_ = t_.road.picture();
    pose_ = t_.trainer.pose();
    put();
    version_.take(t_.roadWork);
    // A cleared road is no longer the file's.
    version_.rename(picture_ ? name_ : QString());
    // Only a loaded picture matches a file, so only then is the road marked saved under its name.
    if (picture_) t_.roadWork.markSaved(name_);
  }
  void redoAgain() override {
    put();
    version_.enterAfter();
    report("Redone: " + text());
  }
  void put() {
    if (picture_) t_.road.setPicture(*picture_);
    else t_.road.clearPicture();
    t_.trainer.captureRoad();
    t_.trainer.resetCar();
  }
  void undo() override {
    // Undo puts back the old pose instead of resetting the car, so the car returns to where it
    // stood.
    t_.road.setPicture(before_);
    t_.trainer.captureRoad();
    t_.trainer.setPose(pose_);
    version_.enterBefore();
    report("Undone: " + text());
  }

  std::optional<QImage> picture_;  // none: clear
  QString name_;
  QImage before_;
  CarPose pose_;
  VersionStep version_;
};

}  // namespace

EditHistory::EditHistory(OculonBinding& oculon, Trainer& trainer, RoadCanvas& road)
    : target_{oculon, trainer, road, knowledge_, road_, lessons_, report_} {
  // Each lesson or Forget holds at most a copy of the network it replaced.
  stack_.setUndoLimit(200);
}

void EditHistory::lesson() { stack_.push(new LessonCommand(target_)); }
void EditHistory::forget() { stack_.push(new ForgetCommand(target_)); }
void EditHistory::loadKnowledge(const QByteArray& path, const QString& name, std::vector<LessonPlace> places) {
  stack_.push(new LoadKnowledgeCommand(target_, path, name, std::move(places)));
}

// Replaces the log and the marks directly, without a command, so the history is unchanged.
void EditHistory::startLessons(std::vector<LessonPlace> places) {
  lessons_ = lessonsOf(places);
  target_.road.setLessonMarks(marksOf(places));
}

// Progress points are kept sorted by lesson count. With points for 2 and 5 lessons and given 3,
// find stops at 5, so {3} is inserted before it, giving 2, 3, 5. Then the point's counters are
// raised.
void EditHistory::countStep(bool lap, bool unknown, bool offRoad) {
  auto& progress = lessons_.progress;
  auto at = std::find_if(progress.begin(), progress.end(),
                         [&](const ProgressPoint& p) { return p.lessons >= lessons_.given; });
  if (at == progress.end() || at->lessons != lessons_.given) at = progress.insert(at, {lessons_.given});
  ++at->steps;
  at->laps += lap ? 1 : 0;
  at->unknownViews += unknown ? 1 : 0;
  at->offRoad += offRoad ? 1 : 0;
}

void EditHistory::finishStroke() {
  Stroke stroke = target_.road.finishStroke();
  // A stroke with a null area made no change, so no command is pushed, but the trainer still reads
  // the road again.
  if (stroke.area.isNull()) {
    target_.trainer.captureRoad();
    return;
  }
  stack_.push(new StrokeCommand(target_, std::move(stroke)));
}

void EditHistory::carDragged(const CarPose& before) { stack_.push(new CarDragCommand(target_, before)); }
void EditHistory::clearBackground() { stack_.push(new BackgroundCommand(target_, "Clear Background", std::nullopt)); }
void EditHistory::loadBackground(const QImage& picture, const QString& name) {
  stack_.push(new BackgroundCommand(target_, "Load Background", picture, name));
}

bool EditHistory::knowledgeUnsaved() {
  // An empty network holds no lessons to lose.
  return !knowledge_.saved() && target_.oculon.NX_Read(REG_COMMITTED) > 0;
}

void EditHistory::restoredKnowledge(const QString& name, const LessonLog& lessons) {
  // The knowledge is marked changed under the restored name. Existing marks are replaced only when
  // the restored log has places.
  knowledge_.markChanged(name);
  lessons_ = lessons;
  if (!lessons.places.empty()) target_.road.setLessonMarks(marksOf(lessons.places));
}

void EditHistory::restoredRoad(const QString& name) { road_.markChanged(name); }

// The road counts as unsaved only when it differs from its saved version and the canvas is not
// plain.
bool EditHistory::roadUnsaved() {
  // A plain background holds no road to lose.
  return !road_.saved() && !target_.road.plain();
}

}  // namespace roadmind
