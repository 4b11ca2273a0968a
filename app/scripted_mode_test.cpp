// Scripted mode refuses files it cannot use: status 2 and one line on the
// standard error stream naming the file and the reason.
#include <QProcess>

#include "app/window_test_support.h"

namespace roadmind {
namespace {

struct ProgramRun {
  int status;
  QStringList errorLines;
  QString output;
};

ProgramRun runRoadmind(const QStringList& arguments) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // Without a runtime folder the toolkit writes a line of its own.
  static QTemporaryDir runtime;
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  p.setProcessEnvironment(env);
  p.start(buildBin() + "/roadmind", arguments);
  EXPECT_TRUE(p.waitForFinished(60000));
  const QString errors = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
  return {p.exitCode(), errors.isEmpty() ? QStringList() : errors.split('\n'),
          QString::fromLocal8Bit(p.readAllStandardOutput())};
}

TEST(ScriptedModeTest, FilesThatCannotBeUsedEndItWithStatus2) {
  QTemporaryDir dir;
  const QString text = dir.path() + "/notes.brn";
  const QString picture = dir.path() + "/notes.jpg";
  for (const QString& path : {text, picture}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Left at the big tree.\n");
  }
  const QString missing = dir.path() + "/missing.brn";
  const QString actions = dir.path() + "/actions.txt";
  {
    QFile f(actions);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("key Return\njump 3 4\n");
  }
  const QString clicks = dir.path() + "/clicks.txt";
  {
    QFile f(clicks);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("click optDrive1\nclick Forget\nclick Nothing\n");
  }
  struct Case {
    QString option, file, reason;
  };
  const Case cases[] = {
      {"--knowledge", missing, "cannot open " + missing + ": No such file or directory"},
      {"--knowledge", text, "is not a knowledge file: it is 22 bytes long"},
      {"--background", dir.path() + "/missing.jpg", "cannot open " + dir.path() + "/missing.jpg: No such file"},
      {"--background", picture, "Not a JPEG file"},
      {"--test-drive", missing, "No such file or directory"},
      {"--test-drive", text, "is not a knowledge file: it is 22 bytes long"},
      {"--play", actions, ":2: cannot play \"jump 3 4\""},
      {"--play", dir.path() + "/missing.txt", "No such file or directory"},
      {"--play", clicks, ":3: no button or menu entry \"Nothing\""},
  };
  for (const Case& c : cases) {
    const ProgramRun r = runRoadmind({"--drive", "10", c.option, c.file});
    EXPECT_EQ(r.status, 2) << c.file.toStdString();
    ASSERT_EQ(r.errorLines.size(), 1) << r.errorLines.join("|").toStdString();
    EXPECT_TRUE(r.errorLines[0].contains(c.file)) << r.errorLines[0].toStdString();
    EXPECT_TRUE(r.errorLines[0].contains(c.reason)) << r.errorLines[0].toStdString();
    EXPECT_TRUE(r.output.isEmpty()) << "it did not drive";
  }
}

// --screenshot into a folder that cannot be written exited 1 without a word.
TEST(ScriptedModeTest, ScreenshotThatCannotBeWrittenSaysWhy) {
  const QString shot = "/nonexistent-folder/shot.png";
  const ProgramRun r = runRoadmind({"--screenshot", shot});
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.errorLines.size(), 1) << r.errorLines.join("|").toStdString();
  EXPECT_TRUE(r.errorLines[0].startsWith("roadmind: cannot write " + shot + ": ")) << r.errorLines[0].toStdString();
}

// Scripted mode was silent: a background cut short was used, with only the
// JPEG decoder's own "Premature end of JPEG file", and status 0; a drive
// that met unknown views ended with status 1 and no word why.  Now every
// refusal or doubt about a file is a line, and so is status 1.
TEST(ScriptedModeTest, EveryDoubtAboutAFileAndEveryFailureIsALine) {
  QTemporaryDir dir;
  QFile demo(demoBackgroundPath(buildBin()));
  ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
  const QString cut = dir.path() + "/cut.jpg";
  {
    QFile f(cut);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(demo.readAll().left(20000));
  }
  QImage black(800, 600, QImage::Format_RGB32);
  black.fill(Qt::black);
  const QString dark = dir.path() + "/dark.jpg";
  ASSERT_TRUE(black.save(dark));
  // The demonstration knowledge with lesson places of another network.
  const QString knowledge = dir.path() + "/demo.brn";
  ASSERT_TRUE(QFile::copy(demoKnowledgePath(buildBin()), knowledge));
  {
    QFile f(knowledge + ".lessons");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("roadmind lessons 1\nknowledge 0000000000000001 3\nlesson 1 360 400 300 0 400 300 0 1\n");
  }
  const struct {
    const char* name;
    QStringList arguments;
    int status;
    QStringList said;  // one line each, in this order
  } cases[] = {
      {"a background cut short",
       {"--drive", "5", "--background", cut},
       2,
       {"roadmind: the road picture was not loaded: " + cut + " is cut short: the file ends before the picture does"}},
      {"a background where every view is unknown",
       {"--drive", "5", "--background", dark},
       1,
       {"roadmind: 5 of the 5 views were unknown to the network: exit status 1"}},
      {"lesson places of another network",
       {"--drive", "5", "--knowledge", knowledge},
       0,
       {"roadmind: the lesson places in " + knowledge + ".lessons were left out: they belong to another version"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun r = runRoadmind(c.arguments);
    EXPECT_EQ(r.status, c.status);
    ASSERT_EQ(r.errorLines.size(), c.said.size()) << r.errorLines.join("|").toStdString();
    for (qsizetype i = 0; i < c.said.size(); ++i)
      EXPECT_TRUE(r.errorLines[i].startsWith(c.said[i])) << r.errorLines[i].toStdString();
  }
}

TEST(ScriptedModeTest, UsableFilesDrive) {
  const ProgramRun r = runRoadmind(
      {"--drive", "20", "--knowledge", demoKnowledgePath(buildBin()), "--background", demoBackgroundPath(buildBin())});
  EXPECT_EQ(r.status, 0) << r.errorLines.join("|").toStdString();
  EXPECT_TRUE(r.output.contains("20 steps")) << r.output.toStdString();
}

}  // namespace
}  // namespace roadmind
