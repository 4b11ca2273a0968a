/*
 * Finds and loads the files Roadmind reads at start-up, and says why a road picture or knowledge
 * file named on the command line cannot be used. A road picture is read while standard error
 * points at /dev/null, so the one sentence namedFileProblem returns is the only report of a bad
 * picture.
 */
#include "app/startup_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "app/road_files.h"

namespace roadmind {

std::optional<QString> findTemplateFolder(const QString& programFolder) {
  // The program folder is tried first, so a car0.gif there wins over one in its cars subfolder.
  if (QFileInfo::exists(programFolder + "/car0.gif")) return programFolder;
  if (QFileInfo::exists(programFolder + "/cars/car0.gif")) return programFolder + "/cars";
  return std::nullopt;
}

QString loadCarPictures(const QString& templateFolder, QVector<QPixmap>& pictures) {
  pictures.clear();
  // Index i holds car(5*i).gif: index 3 is car15.gif, and the last of the 72 is car355.gif.
  for (int n = 0; n < 360; n += 5) {
    const QString path = templateFolder + "/car" + QString::number(n) + ".gif";
    QPixmap p;
    // Stops at the first failure, leaving only the pictures before it, so callers must check the
    // message, not the vector.
    if (!p.load(path)) return "Missing or unreadable car picture: " + path;
    pictures.push_back(p);
  }
  return {};
}

}  // namespace roadmind

namespace roadmind {

namespace {

// The JPEG decoder writes its own message to the standard error stream as
// well; the one line that reports the file carries it already.
class QuietStandardError {
 public:
  // If either dup or opening /dev/null fails, standard error is left where it was.
  QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    // Buffered output written while quiet goes to /dev/null before the real stream is put back.
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  // A copy would restore and close the same saved descriptor a second time.
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

}  // namespace

std::optional<QString> namedFileProblem(OculonBinding& oculon, const QString& background, const QString& knowledge,
                                        QImage* picture) {
  if (!background.isEmpty()) {
    const RoadPicture read = [&] {
      // Scoped to the read alone, so the returned problem is reported with standard error already
      // restored.
      const QuietStandardError quiet;
      return readRoadPicture(oculon, background);
    }();
    if (read.picture.isNull()) return "the road picture was not loaded: " + read.problem;
    // A picture cut short still decodes, so it is refused separately.
    if (read.cutShort)
      return "the road picture was not loaded: " + background +
             " is cut short: the file ends before the picture does, so its lower part would show grey";
    if (picture != nullptr) *picture = read.picture;
  }
  // The background is checked first, so when both files are unusable only its problem is returned.
  if (!knowledge.isEmpty())
    if (const std::optional<QString> problem = knowledgeFileProblem(oculon, knowledge))
      return "the knowledge was not loaded: " + *problem;
  return std::nullopt;
}

}  // namespace roadmind
