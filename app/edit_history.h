// The window's undoable actions: lessons, Forget, knowledge loads, painted
// strokes, car drags and background changes, each a command on one undo
// stack.  It also knows whether the knowledge differs from the one last
// saved or loaded.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QUndoStack>
#include <functional>

#include "app/oculon_binding.h"
#include "app/road_canvas.h"
#include "app/trainer.h"

namespace roadmind {

// Which knowledge is in the network: every change that a command makes
// gives it a new number, and its undo gives the old one back.
class KnowledgeVersion {
 public:
  int current() const { return current_; }
  int next() { return ++issued_; }
  void set(int version) { current_ = version; }
  void markSaved() { saved_ = current_; }
  bool saved() const { return current_ == saved_; }

 private:
  int current_ = 0, saved_ = 0, issued_ = 0;
};

// What the commands act on.
struct EditTarget {
  OculonBinding& oculon;
  Trainer& trainer;
  RoadCanvas& road;
  KnowledgeVersion& knowledge;
  int& lessonsGiven;  // the number of the last lesson
  std::function<void(const QString&)>& reportLesson;
};

class EditHistory {
 public:
  EditHistory(OculonBinding& oculon, Trainer& trainer, RoadCanvas& road);

  QUndoStack& stack() { return stack_; }

  void lesson();
  void forget();
  // Loads a knowledge file that the application's check accepted; the
  // loaded knowledge counts as saved.
  void loadKnowledge(const QByteArray& path);
  // Takes the stroke the road has been painted with since the last one.
  void finishStroke();
  // The car was dragged from where `before` had it to where it stands now.
  void carDragged(const CarPose& before);
  void clearBackground();
  void loadBackground(const QImage& picture);

  // Whether lessons would be lost: the network holds knowledge that differs
  // from the last saved or loaded one.
  bool knowledgeUnsaved();
  void knowledgeSaved() { knowledge_.markSaved(); }
  // Changes with every change of the knowledge, and back with its undo.
  int knowledgeVersion() const { return knowledge_.current(); }

  // Told what each lesson did ("Lesson 12: ..."), again on redo, and when
  // it is undone.
  void setLessonReporter(std::function<void(const QString&)> report) { report_ = std::move(report); }

 private:
  KnowledgeVersion knowledge_;
  int lessonsGiven_ = 0;
  std::function<void(const QString&)> report_;
  EditTarget target_;
  QUndoStack stack_;
};

}  // namespace roadmind
