// Roadmind: paint a road, drive a car, teach the network to steer.
//
// With --drive STEPS it drives by itself without waiting for the timer,
// reports laps and unknown views, and exits (0 when no view was unknown).
// A file named with --background or --knowledge that cannot be used ends it
// with status 2 and one line on the standard error stream.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>
#include <cstdio>

#include "app/data_paths.h"
#include "app/main_window.h"
#include "app/scripted_drive.h"
#include "app/startup_files.h"

namespace {

int drive(roadmind::MainWindow& window, int steps, const QString& background) {
  roadmind::Trainer& trainer = window.trainer();
  const roadmind::AppState& s = trainer.state();
  // The demonstration road has its checkpoints; elsewhere a lap ends back
  // at the start.
  std::vector<roadmind::CircuitPoint> checkpoints = roadmind::demoCheckpoints();
  if (!background.isEmpty()) checkpoints = {{static_cast<double>(s.carX), static_cast<double>(s.carY), 0}};
  roadmind::LapCounter laps(checkpoints);
  const roadmind::DriveReport r = roadmind::driveSteps(trainer, steps, laps, [](int lap, int step) {
    std::printf("lap %d after %d steps\n", lap, step);
    std::fflush(stdout);
  });
  std::printf("%d steps, %d laps, %d unknown views, %d steps off the road\n", r.steps, r.laps,
              r.unknownViews, r.offRoad);
  return r.unknownViews == 0 ? 0 : 1;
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
  options.addOptions({driveSteps, expert, background, knowledge, screenshot});
  options.process(app);
  if (const std::optional<QString> problem = roadmind::namedFileProblem(options.value(background), options.value(knowledge))) {
    std::fprintf(stderr, "roadmind: %s\n", qPrintable(*problem));
    return 2;
  }

  roadmind::OculonBinding oculon;
  std::string error;
  if (!oculon.open(programFolder.toStdString(), error) || !oculon.verify(error)) {
    QMessageBox::warning(nullptr, "Roadmind", QString::fromStdString(error));
    return 1;
  }
  const std::optional<roadmind::DataPaths> paths = roadmind::locateDataPaths();
  const std::optional<QString> templates =
      paths ? roadmind::findTemplateFolder(paths->dataFolder) : std::nullopt;
  if (!templates) {
    QMessageBox::warning(nullptr, "Roadmind", "Missing templates");
    return 1;
  }
  QVector<QPixmap> cars;
  const QString missing = roadmind::loadCarPictures(*templates, cars);
  if (!missing.isEmpty()) {
    QMessageBox::warning(nullptr, "Roadmind", missing);
    return 1;
  }
  // The window writes into, and starts its dialogs in, the writable folder;
  // the demonstration files come from the data folder.
  QDir().mkpath(paths->writableFolder);
  roadmind::MainWindow window(oculon, paths->writableFolder, *templates, cars);
  const QString backgroundFile = options.isSet(background) ? options.value(background)
                                                            : roadmind::demoBackgroundPath(paths->dataFolder);
  const QString knowledgeFile = options.isSet(knowledge) ? options.value(knowledge)
                                                          : roadmind::demoKnowledgePath(paths->dataFolder);
  window.start(backgroundFile, knowledgeFile);
  window.show();
  if (window.help() != nullptr) window.help()->raise();

  int status = -1;
  if (options.isSet(driveSteps)) {
    window.driveOption(options.isSet(expert) ? 1 : 0)->setChecked(true);
    bool ok = false;
    const int steps = options.value(driveSteps).toInt(&ok);
    if (!ok || steps < 0) {
      std::fprintf(stderr, "roadmind: --drive needs a number of steps\n");
      return 2;
    }
    status = drive(window, steps, options.value(background));
  }
  if (options.isSet(screenshot)) {
    window.fitWholeRoad();
    QCoreApplication::processEvents();
    if (!window.grab().save(options.value(screenshot), "PNG")) status = 1;
    else if (status < 0) status = 0;
  }
  return status >= 0 ? status : QApplication::exec();
}
