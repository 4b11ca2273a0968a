// Recovery copies: while Roadmind runs, the unsaved knowledge and road are
// copied every few seconds of changes, and before each risky step, into a
// folder of the user's data folder that the running program holds locked.
// A clean exit removes the folder; after a crash the lock is free, and the
// next start offers the copies back.
#pragma once

#include <QImage>
#include <QLockFile>
#include <QString>
#include <memory>
#include <vector>

#include "app/edit_history.h"
#include "app/oculon_binding.h"
#include "app/road_canvas.h"

namespace roadmind {

// What goes with the copies: the files the work came from, the lessons'
// log and their marks on the road.
struct RecoveryDetails {
  QString knowledgeName, roadName;
  LessonLog lessons;
  std::vector<LessonMark> marks;
  int neurons = 0;
};

// Copies that a program left behind, with their folder locked by this one.
struct RecoveredWork {
  QString folder;
  bool knowledge = false, road = false;
  RecoveryDetails details;
  std::shared_ptr<QLockFile> lock;
  QString knowledgeFile() const { return folder + "/knowledge.brn"; }
  QString roadFile() const { return folder + "/road.png"; }
};

class RecoveryCopy {
 public:
  // Makes this program's folder under `root` and locks it.
  explicit RecoveryCopy(const QString& root);
  RecoveryCopy(const RecoveryCopy&) = delete;
  RecoveryCopy& operator=(const RecoveryCopy&) = delete;

  // Whether the folder could be made and locked; nothing is copied without.
  bool usable() const { return usable_; }
  const QString& folder() const { return folder_; }

  // The copies in folders whose lock no running program holds, the newest
  // first; folders without copies are removed on the way.
  std::vector<RecoveredWork> leftBehind() const;
  static void discard(const RecoveredWork& work);

  // Copies the knowledge when `knowledge` (the engine is left as it was),
  // the road when `road` is not null, then the details; what is not
  // copied is removed, since it is saved.  Returns why a copy failed, or
  // an empty string.
  QString write(OculonBinding& oculon, bool knowledge, const QImage* road, const RecoveryDetails& details);
  // A clean exit: nothing to recover.
  void remove();

 private:
  QString root_, folder_;
  std::unique_ptr<QLockFile> lock_;
  bool usable_ = false;
};

}  // namespace roadmind
