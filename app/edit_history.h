// The window's undoable actions: lessons, Forget, knowledge loads, painted
// strokes, car drags and background changes, each a command on one undo
// stack.  It also knows whether the knowledge and the road differ from the
// ones last saved or loaded, and what the lessons of the present network
// were.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QUndoStack>
#include <functional>

#include "app/lesson_places.h"
#include "app/oculon_binding.h"
#include "app/road_canvas.h"
#include "app/trainer.h"

namespace roadmind {

// Which knowledge, or which road, is in place: every change that a command
// makes gives it a new number, and its undo gives the old one back.  The
// name is that of the file last saved or loaded.
class WorkVersion {
 public:
  int current() const { return current_; }
  int next() { return ++issued_; }
  void set(int version) { current_ = version; }
  // The work no longer comes from the file it was named after (Forget,
  // Clear background), or comes back to it with an undo.
  void setName(const QString& name) { name_ = name; }
  // Work that differs from the file called `name`.
  void markChanged(const QString& name) {
    current_ = next();
    name_ = name;
  }
  void markSaved(const QString& name) {
    saved_ = current_;
    name_ = name;
  }
  bool saved() const { return current_ == saved_; }
  const QString& name() const { return name_; }

 private:
  int current_ = 0, saved_ = 0, issued_ = 0;
  QString name_;
};

// How the car drove while the network had `lessons` lessons.
struct ProgressPoint {
  int lessons = 0;
  int steps = 0, laps = 0, unknownViews = 0, offRoad = 0;
  bool operator==(const ProgressPoint&) const = default;
};

// The lessons given to the network in place: how many, what the last one
// did, where each was taught, and how the car drove after each.  A fresh
// network (Forget, a load) starts with none, or with the places kept
// beside its file.
struct LessonLog {
  int given = 0;
  QString last = "none yet";
  std::vector<LessonPlace> places;      // the lessons in order, as far as known
  std::vector<ProgressPoint> progress;  // by rising lesson count
  bool operator==(const LessonLog&) const = default;
};

// What the commands act on.
struct EditTarget {
  OculonBinding& oculon;
  Trainer& trainer;
  RoadCanvas& road;
  WorkVersion& knowledge;
  WorkVersion& roadWork;
  LessonLog& lessons;
  std::function<void(const QString&)>& report;  // a line for the status bar
};

class EditHistory {
 public:
  EditHistory(OculonBinding& oculon, Trainer& trainer, RoadCanvas& road);

  QUndoStack& stack() { return stack_; }

  void lesson();
  void forget();
  // Loads a knowledge file that the library's check accepted, with the
  // places of its lessons when they were kept; the loaded knowledge counts
  // as saved under `name`.
  void loadKnowledge(const QByteArray& path, const QString& name, std::vector<LessonPlace> places = {});
  // Takes the stroke the road has been painted with since the last one.
  void finishStroke();
  // The car was dragged from where `before` had it to where it stands now.
  void carDragged(const CarPose& before);
  void clearBackground();
  // A new road picture from the file called `name`; it counts as saved.
  void loadBackground(const QImage& picture, const QString& name);

  // Whether lessons would be lost: the network holds knowledge that differs
  // from the last saved or loaded one.
  bool knowledgeUnsaved();
  void knowledgeSaved(const QString& name) { knowledge_.markSaved(name); }
  // Changes with every change of the knowledge, and back with its undo.
  int knowledgeVersion() const { return knowledge_.current(); }
  const QString& knowledgeName() const { return knowledge_.name(); }

  // Whether a road would be lost: the picture differs from the last saved
  // or loaded one and holds more than the plain background.
  bool roadUnsaved();
  void roadSaved(const QString& name) { road_.markSaved(name); }
  int roadVersion() const { return road_.current(); }
  const QString& roadName() const { return road_.name(); }

  const LessonLog& lessons() const { return lessons_; }
  // The lessons of knowledge loaded outside the history (at start-up).
  void startLessons(std::vector<LessonPlace> places);
  // A driving step with the lessons given so far: whether it completed a
  // lap, met an unknown view, ended off the road.
  void countStep(bool lap, bool unknown, bool offRoad);
  // Knowledge, or a road, brought back after a crash: unsaved work that
  // came from the file called `name`.
  void restoredKnowledge(const QString& name, const LessonLog& lessons);
  void restoredRoad(const QString& name);

  // Told what each command did ("Lesson 12: ...", "Forgot every lesson"),
  // again on redo, and when it is undone.
  void setReporter(std::function<void(const QString&)> report) { report_ = std::move(report); }

 private:
  WorkVersion knowledge_, road_;
  LessonLog lessons_;
  std::function<void(const QString&)> report_;
  EditTarget target_;
  QUndoStack stack_;
};

}  // namespace roadmind
