// Roadmind: paint a road, drive a car, teach the network to steer.
//
// With --drive STEPS it drives by itself without waiting for the timer,
// reports laps and unknown views, and exits (0 when no view was unknown).
// With --test-drive KNOWLEDGE [SECOND] it drives that knowledge (and the
// second beside it) on every shipped road, prints a table and exits.  A file named with --background,
// --knowledge or --test-drive that cannot be used ends it with status 2 and
// one line on the standard error stream.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>

#include "app/data_paths.h"
#include "app/main_window.h"
#include "app/road_files.h"
#include "app/road_shapes.h"
#include "app/scripted_drive.h"
#include "app/startup_files.h"
#include "app/test_drive.h"

namespace {

int drive(roadmind::MainWindow& window, int steps, const QString& background) {
  roadmind::Trainer& trainer = window.trainer();
  const roadmind::AppState& s = trainer.state();
  // The shipped roads have their checkpoints; elsewhere a lap ends back at
  // the start.
  const roadmind::RoadShape* shape =
      background.isEmpty() ? &roadmind::demoRoad()
                           : roadmind::shippedRoad(QFileInfo(background).completeBaseName().toStdString());
  std::vector<roadmind::CircuitPoint> checkpoints =
      shape != nullptr
          ? roadmind::checkpoints(*shape)
          : std::vector<roadmind::CircuitPoint>{{static_cast<double>(s.carX), static_cast<double>(s.carY), 0}};
  roadmind::LapCounter laps(checkpoints);
  const roadmind::DriveReport r = roadmind::driveSteps(trainer, steps, laps, [](int lap, int step) {
    std::printf("lap %d after %d steps\n", lap, step);
    std::fflush(stdout);
  });
  std::printf("%d steps, %d laps, %d unknown views, %d steps off the road\n", r.steps, r.laps, r.unknownViews,
              r.offRoad);
  std::fflush(stdout);
  if (r.unknownViews == 0) return 0;
  std::fprintf(stderr, "roadmind: %d of the %d views were unknown to the network: exit status 1\n", r.unknownViews,
               r.steps);
  return 1;
}

int testDrive(roadmind::OculonBinding& oculon, const QString& first, const QString& second, const QString& roadFolder,
              bool expert) {
  oculon.NX_Init();
  oculon.NX_Write(REG_MAX_INFLUENCE_FIELD, static_cast<uint16_t>(-32768));
  oculon.NX_LoadBRN(QFile::encodeName(first).constData());
  const std::string roads = QFile::encodeName(roadFolder).toStdString();
  const std::vector<roadmind::TestDriveRow> rows = roadmind::testDrive(oculon, roads, expert);
  std::vector<roadmind::TestDriveRow> others;
  if (!second.isEmpty())
    others = roadmind::testDriveFile(oculon, QFile::encodeName(second).toStdString(), roads, expert);
  const roadmind::TestDriveTable table = roadmind::testDriveTable(rows, second.isEmpty() ? nullptr : &others, expert);
  const QString drove = second.isEmpty() ? first : QString("A = %1 and B = %2").arg(first, second);
  std::printf("Test drive of %s: %s", qPrintable(drove), roadmind::testDriveText(table).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Roadmind");
  const QString programFolder = QCoreApplication::applicationDirPath();

  QCommandLineParser options;
  options.setApplicationDescription("Paint a road, drive a car, teach the network to steer.");
  options.addHelpOption();
  const QCommandLineOption driveSteps("drive", "Make STEPS driving steps by itself, report and exit.", "STEPS");
  const QCommandLineOption expert("expert", "Drive in Expert style (nearest-neighbour mode).");
  const QCommandLineOption background("background", "Start with the road picture FILE.", "FILE");
  const QCommandLineOption knowledge("knowledge", "Start with the knowledge FILE.", "FILE");
  const QCommandLineOption screenshot("screenshot", "Write the main window to FILE (PNG) and exit.", "FILE");
  const QCommandLineOption testDriveOption(
      "test-drive",
      "Drive the knowledge FILE on every shipped road, print a table and exit; a second knowledge file named after "
      "it is driven beside it.",
      "FILE");
  const QCommandLineOption play("play", "Play the actions of FILE (keys, strokes, drags) after start-up.", "FILE");
  options.addOptions({driveSteps, expert, background, knowledge, screenshot, testDriveOption, play});
  options.addPositionalArgument("SECOND", "With --test-drive: a second knowledge file to drive beside the first.",
                                "[SECOND]");
  options.process(app);
  const QStringList positional = options.positionalArguments();
  if (positional.size() > (options.isSet(testDriveOption) ? 1 : 0)) {
    std::fprintf(stderr, "roadmind: unexpected argument %s%s\n", qPrintable(positional.back()),
                 options.isSet(testDriveOption) ? ": --test-drive drives one or two knowledge files" : "");
    return 2;
  }
  const QString secondKnowledge = positional.value(0);

  roadmind::OculonBinding oculon;
  std::string error;
  if (!oculon.open(programFolder.toStdString(), error) || !oculon.verify(error)) {
    QMessageBox::warning(nullptr, "Roadmind", QString::fromStdString(error));
    return 1;
  }
  int steps = 0;
  if (options.isSet(driveSteps)) {
    bool ok = false;
    steps = options.value(driveSteps).toInt(&ok);
    if (!ok || steps < 0) {
      std::fprintf(stderr, "roadmind: --drive needs a number of steps\n");
      return 2;
    }
  }
  const QString knowledgeFile =
      options.isSet(testDriveOption) ? options.value(testDriveOption) : options.value(knowledge);
  // The background is read once, here, and handed to the window.
  QImage backgroundPicture;
  for (const QString& file : {knowledgeFile, secondKnowledge}) {
    const bool first = file == knowledgeFile;
    if (const std::optional<QString> problem = roadmind::namedFileProblem(
            oculon, first ? options.value(background) : QString(), file, first ? &backgroundPicture : nullptr)) {
      std::fprintf(stderr, "roadmind: %s\n", qPrintable(*problem));
      return 2;
    }
  }
  const std::optional<roadmind::DataPaths> paths = roadmind::locateDataPaths();
  const std::optional<QString> templates = paths ? roadmind::findTemplateFolder(paths->dataFolder) : std::nullopt;
  if (!templates) {
    QMessageBox::warning(nullptr, "Roadmind", "Missing templates");
    return 1;
  }
  const QString roadFolder = paths->dataFolder + "/background_images";
  if (options.isSet(testDriveOption))
    return testDrive(oculon, knowledgeFile, secondKnowledge, roadFolder, options.isSet(expert));

  QVector<QPixmap> cars;
  const QString missing = roadmind::loadCarPictures(*templates, cars);
  if (!missing.isEmpty()) {
    QMessageBox::warning(nullptr, "Roadmind", missing);
    return 1;
  }
  // The window writes into, and starts its dialogs in, the writable folder;
  // the demonstration files come from the data folder.
  QDir().mkpath(paths->writableFolder);
  roadmind::MainWindow window(oculon, paths->writableFolder, *templates, cars, nullptr, roadFolder);
  const bool scripted = options.isSet(driveSteps) || options.isSet(screenshot);
  // Only a window a person works in has work to lose.
  if (!scripted)
    window.keepRecoveryCopies(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/recovery");
  const QString backgroundFile =
      options.isSet(background) ? options.value(background) : roadmind::demoBackgroundPath(paths->dataFolder);
  const QString startKnowledge =
      options.isSet(knowledge) ? options.value(knowledge) : roadmind::demoKnowledgePath(paths->dataFolder);
  // The window takes the picture over: a large one is held once.
  window.start(backgroundFile, startKnowledge,
               backgroundPicture.isNull() ? std::nullopt : std::optional<QImage>(std::move(backgroundPicture)));
  window.show();
  // Without a window to read them in, doubts about the files are said here.
  if (scripted)
    for (const QString& doubt : window.startDoubts()) std::fprintf(stderr, "roadmind: %s\n", qPrintable(doubt));
  if (!scripted && window.help() != nullptr) window.help()->raise();
  if (options.isSet(play)) {
    const QString problem = window.play(options.value(play));
    if (!problem.isEmpty()) {
      std::fprintf(stderr, "roadmind: %s\n", qPrintable(problem));
      return 2;
    }
  }

  int status = -1;
  if (options.isSet(driveSteps)) {
    window.driveOption(options.isSet(expert) ? 1 : 0)->setChecked(true);
    status = drive(window, steps, options.value(background));
  }
  if (options.isSet(screenshot)) {
    window.fitWholeRoad();
    QCoreApplication::processEvents();
    QImageWriter writer(options.value(screenshot), "PNG");
    if (!writer.write(window.grab().toImage())) {
      std::fprintf(stderr, "roadmind: cannot write %s: %s\n", qPrintable(options.value(screenshot)),
                   qPrintable(writer.errorString()));
      status = 1;
    } else if (status < 0) {
      status = 0;
    }
  }
  return status >= 0 ? status : QApplication::exec();
}
