// No work lost without a word.  A painted road was lost to Exit without a
// question, Ctrl+S confirmed nothing and the title showed neither a file
// name nor an unsaved mark; and a crash lost everything since the last
// save.  Now the road is asked for like the lessons, saves say so, the
// title carries the names and Qt's mark, and recovery copies bring back
// the work of a Roadmind that was killed.
#include <QAction>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QStatusBar>
#include <QThread>

#include "app/network_contents_for_tests.h"
#include "app/window_test_support.h"

namespace roadmind {
namespace {

// Mouse button 2 on the road paints, as paint below uses it.
constexpr int kRight = 2;

// The demo window, with its files already saved, so a single stroke is the only unsaved work. dir
// receives the files the tests save.
class WorkKeptTest : public DemoWindowTest {
 protected:
  void paint(QPoint at) {
    window->roadMouseMove(kRight, at);
    window->roadMouseRelease(kRight, at);
  }
  QTemporaryDir dir;
};

// Each case returns whether the road was given up. Each loop pass paints anew, so the road is
// unsaved again after the previous case saved it.
TEST_F(WorkKeptTest, PaintedRoadIsAskedForBeforeItIsLost) {
  struct Case {
    const char* name;
    std::function<bool()> act;  // whether the road was given up
  };
  const QString other = demoBackgroundPath(buildBin());
  const Case cases[] = {
      {"Exit", [&] { return window->exitApplication(); }},
      {"closing", [&] { return window->close(); }},
      {"Load Background",
       [&] {
         dialogs.files.push_back(other);
         window->loadBackground();
         // Load Background returns nothing. Because asked is cleared before each run, this case
         // counts as giving up the road only if a file dialog with the JPEG filter was opened.
         return dialogs.asked.size() > 0 && dialogs.asked.back().filter == "Image (*.jpg)";
       }},
      {"Clear background",
       [&] {
         // Clear background reports whether it acted by whether roadVersion moved.
         const int before = window->history().roadVersion();
         window->clearBackground();
         return window->history().roadVersion() != before;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paint(QPoint(150, 150));
    const QImage painted = window->road()->picture();
    dialogs.saveQuestions.clear();
    dialogs.asked.clear();
    dialogs.files.clear();
    // ScriptedDialogs hands out one queued answer per question and falls back to Cancel once the
    // queue is empty.
    dialogs.saveAnswers = {SaveChoice::Cancel};
    EXPECT_FALSE(c.act());
    EXPECT_EQ(dialogs.saveQuestions, QStringList{"Save the road first?"});
    EXPECT_EQ(window->road()->picture(), painted);
    const QString saved = dir.path() + "/" + c.name + ".jpg";
    dialogs.saveAnswers = {SaveChoice::Save};
    // files holds only the save name. A load dialog that follows gets an empty string, which
    // cancels it, so the picture stays as saved.
    dialogs.files = {saved};
    c.act();
    EXPECT_TRUE(QFileInfo::exists(saved)) << "saved when asked";
    EXPECT_FALSE(window->history().roadUnsaved());
    dialogs.saveQuestions.clear();
    dialogs.files.clear();
    // No answers are queued, so asking now would record a question and cancel. The check is that
    // nothing is asked at all.
    c.act();
    EXPECT_TRUE(dialogs.saveQuestions.isEmpty()) << "a saved road is not asked for";
  }
}

TEST_F(WorkKeptTest, TitleCarriesTheFileNamesAndSavesSaySo) {
  EXPECT_EQ(window->windowTitle(), "Roadmind rev2.1 - demo.brn, demo.jpg[*]");
  EXPECT_FALSE(window->isWindowModified());
  press(Qt::Key_Return);
  EXPECT_TRUE(window->isWindowModified()) << "a lesson";
  const QString knowledge = dir.path() + "/lessons.brn";
  dialogs.files = {knowledge};
  // The knowledge file dialog takes its path from files. The status message then goes on after the
  // colon with more words, hence startsWith.
  window->findChild<QAction*>("mnuSaveKn")->trigger();
  EXPECT_EQ(window->windowTitle(), "Roadmind rev2.1 - lessons.brn, demo.jpg[*]");
  EXPECT_FALSE(window->isWindowModified());
  EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("Saved the knowledge to " + knowledge + ": "))
      << window->statusBar()->currentMessage().toStdString();
  paint(QPoint(150, 150));
  EXPECT_TRUE(window->isWindowModified()) << "a stroke";
  const QString road = dir.path() + "/road.jpg";
  dialogs.files = {road};
  window->findChild<QAction*>("mnuSaveBackground")->trigger();
  EXPECT_EQ(window->windowTitle(), "Roadmind rev2.1 - lessons.brn, road.jpg[*]");
  EXPECT_FALSE(window->isWindowModified());
  EXPECT_EQ(window->statusBar()->currentMessage(), "Saved the road to " + road);
  // "Unsaved" follows whether the road differs from the saved one, so stepping back from the saved
  // road marks the window again.
  window->findChild<QAction*>("mnuUndo")->trigger();
  EXPECT_TRUE(window->isWindowModified()) << "the stroke undone differs from the saved road";
}

// The files of a recovery copy, once written.
struct CopyFiles {
  QString knowledge, road;
  // Searches root and its subfolders for the three file names. It returns empty paths unless a
  // details.ini was found, so a copy only counts once that file exists. With several copies, the
  // last path the iterator gives wins.
  static CopyFiles in(const QString& root) {
    CopyFiles f;
    QDirIterator it(root, {"knowledge.brn", "road.png", "details.ini"}, QDir::Files, QDirIterator::Subdirectories);
    bool details = false;
    while (it.hasNext()) {
      const QString path = it.next();
      if (path.endsWith("knowledge.brn")) f.knowledge = path;
      if (path.endsWith("road.png")) f.road = path;
      details = details || path.endsWith("details.ini");
    }
    if (!details) return {};
    return f;
  }
};

TEST_F(WorkKeptTest, RecoveryCopyHoldsWhatIsUnsavedAndGoesWithACleanExit) {
  const QString root = dir.path() + "/recovery";
  auto second = std::make_unique<MainWindow>(library(), buildBin(), *findTemplateFolder(buildBin()), cars, &dialogs);
  second->keepRecoveryCopies(root);
  second->start();
  // Nothing is unsaved yet, so writing a copy leaves no knowledge file.
  second->writeRecoveryCopy();
  EXPECT_TRUE(CopyFiles::in(root).knowledge.isEmpty()) << "nothing unsaved";
  // A lesson and a stroke make both the knowledge and the road unsaved, and the next copy holds
  // both.
  second->keyPressed(Qt::Key_Return);
  second->roadMouseMove(kRight, QPoint(150, 150));
  second->roadMouseRelease(kRight, QPoint(150, 150));
  second->writeRecoveryCopy();
  const CopyFiles copy = CopyFiles::in(root);
  EXPECT_FALSE(copy.knowledge.isEmpty());
  EXPECT_FALSE(copy.road.isEmpty());
  dialogs.files = {dir.path() + "/kept.brn"};
  // Saving the knowledge drops its file from the copy, while the still-unsaved road stays.
  second->saveKnowledge();
  EXPECT_FALSE(QFileInfo::exists(copy.knowledge)) << "saved: no copy needed";
  EXPECT_TRUE(QFileInfo::exists(copy.road));
  // The copies of a program still running are not offered to another.
  EXPECT_TRUE(RecoveryCopy(root).leftBehind().empty());
  // Destroying the window is the clean exit.
  second.reset();
  EXPECT_TRUE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) << "a clean exit removes it";
}

// A recovery copy is knowledge like any other: one the library's check
// refuses is not loaded, and the network stays.
TEST_F(WorkKeptTest, RecoveryCopyTheLibraryRefusesIsNotBroughtBack) {
  const QString root = dir.path() + "/recovery";
  // A hand-made copy: a text file posing as knowledge, and details that claim 3 neurons.
  const QString left = root + "/session-1";
  ASSERT_TRUE(QDir().mkpath(left));
  for (const auto& [name, text] :
       {std::pair{"/knowledge.brn", "Left at the big tree.\n"}, {"/details.ini", "[knowledge]\nneurons=3\n"}}) {
    QFile f(left + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // A snapshot of the network before start, so that difference can show that the refused copy
  // changed nothing.
  const NetworkContents demo = NetworkContents::read(library());
  MainWindow again(library(), buildBin(), *findTemplateFolder(buildBin()), cars, &dialogs);
  again.keepRecoveryCopies(root);
  // true accepts the one offer to bring the copy back.
  dialogs.answers = {true};
  again.start();
  ASSERT_EQ(dialogs.questions.size(), 1);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0],
            "The lessons could not be brought back: " + left +
                "/knowledge.brn is not a knowledge file: it is 22 bytes long, a knowledge file 1070134.");
  EXPECT_EQ(difference(demo, NetworkContents::read(library())), "");
  // The copy's folder is removed even though bringing it back failed.
  EXPECT_FALSE(QFileInfo::exists(left)) << "offered once";
}

// A real Roadmind is given lessons and a road, killed, and started again:
// the network and the road come back exactly.
TEST(RecoveryTest, KilledRoadmindsLessonsAndRoadComeBackExactly) {
  QTemporaryDir home;
  const QString actions = home.path() + "/actions.txt";
  {
    QFile f(actions);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The play file has one action per line. paint takes a chain of points, key takes a key name
    // and an optional repeat count, and drag takes a point. There are four Returns, so four
    // lessons.
    f.write(
        "# lessons and a road, as a person would give them\n"
        "paint 520 120 560 120 600 140\n"
        "key Space 40\nkey Left 2\nkey Return\nkey Backspace 5\nkey Right\nkey Return\n"
        "drag 100 400\nkey Return\nkey Space 3\nkey Return\n");
  }
  QProcess first;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // HOME and XDG_DATA_HOME point at the temporary folder, so the killed program's copies land
  // under data/Roadmind/recovery, where again looks below.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", home.path());
  env.insert("XDG_DATA_HOME", home.path() + "/data");
  env.insert("XDG_RUNTIME_DIR", home.path());
  first.setProcessEnvironment(env);
  first.start(buildBin() + "/roadmind", {"--play", actions});
  ASSERT_TRUE(first.waitForStarted());
  const QString root = home.path() + "/data/Roadmind/recovery";
  QElapsedTimer waited;
  waited.start();
  // Polls every 100 ms for up to 60 s until the copy holds both files, failing early if the
  // program exits by itself.
  while (CopyFiles::in(root).road.isEmpty() || CopyFiles::in(root).knowledge.isEmpty()) {
    ASSERT_LT(waited.elapsed(), 60000) << "no recovery copy: " << first.readAllStandardError().toStdString();
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();
    QThread::msleep(100);
  }
  first.kill();  // SIGKILL: no handler runs
  ASSERT_TRUE(first.waitForFinished());

  // What it had: the same start and the same actions here.
  ScriptedDialogs dialogs;
  QVector<QPixmap> cars;
  ASSERT_EQ(loadCarPictures(*findTemplateFolder(buildBin()), cars), "");
  const QString expectedKnowledge = home.path() + "/expected.brn";
  QImage expectedRoad;
  int expectedLessons = 0;
  std::vector<LessonMark> expectedMarks;
  {
    // The same start and the same play in this process give what the killed program had: its
    // network saved to expected.brn, its road, its lesson count and its marks.
    MainWindow played(library(), buildBin(), *findTemplateFolder(buildBin()), cars, &dialogs);
    played.start();
    ASSERT_EQ(played.play(actions), "");
    library().NX_SaveBRN(QFile::encodeName(expectedKnowledge).constData());
    expectedRoad = played.road()->picture();
    expectedLessons = played.history().lessons().given;
    expectedMarks = played.road()->lessonMarks();
  }
  ASSERT_EQ(expectedLessons, 4);

  MainWindow again(library(), buildBin(), *findTemplateFolder(buildBin()), cars, &dialogs);
  again.keepRecoveryCopies(root);
  dialogs.answers = {true};
  again.start();
  ASSERT_EQ(dialogs.questions.size(), 1);
  EXPECT_TRUE(dialogs.questions[0].startsWith("Roadmind ended without saving the lessons"))
      << dialogs.questions[0].toStdString();
  const QString restored = home.path() + "/restored.brn";
  // again.start() has loaded the copy into the shared library, so saving now writes the restored
  // network for the byte comparison.
  library().NX_SaveBRN(QFile::encodeName(restored).constData());
  QFile a(expectedKnowledge), b(restored);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  // The project record, the header and every committed neuron; the first
  // free neuron after them is the engine's scratch, holding the last view
  // it was given.
  const int committed = library().NX_Read(REG_COMMITTED);
  // The 4 is the four lessons played.
  EXPECT_EQ(committed, 160 + 4);
  const qsizetype network = 5160 + 14 + committed * 520;
  const QByteArray x = a.readAll(), y = b.readAll();
  // Both files must be the same length, though only the first network bytes must match.
  ASSERT_EQ(x.size(), y.size());
  qsizetype at = 0;
  while (at < network && x[at] == y[at]) ++at;
  EXPECT_EQ(at, network) << "the network came back exactly; first difference at byte " << at;
  EXPECT_EQ(again.road()->picture(), expectedRoad) << "the road came back exactly";
  EXPECT_EQ(again.history().lessons().given, expectedLessons);
  EXPECT_EQ(again.road()->lessonMarks(), expectedMarks);
  // Restored work counts as unsaved, for both knowledge and road, so it is asked for again before
  // it can be lost.
  EXPECT_TRUE(again.isWindowModified()) << "brought back, not saved";
  EXPECT_TRUE(again.history().knowledgeUnsaved());
  EXPECT_TRUE(again.history().roadUnsaved());
  EXPECT_TRUE(RecoveryCopy(root).leftBehind().empty()) << "offered once";
}

}  // namespace
}  // namespace roadmind
