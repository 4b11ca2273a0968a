// Roadmind: paint a road, drive a car, teach the network to steer.
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include "app/main_window.h"
#include "app/startup_files.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Roadmind");
  const QString programFolder = QCoreApplication::applicationDirPath();

  QCommandLineParser options;
  options.addHelpOption();
  const QCommandLineOption screenshot("screenshot", "Write the main window to FILE (PNG) and exit.",
                                      "FILE");
  options.addOption(screenshot);
  options.process(app);

  roadmind::OculonBinding oculon;
  std::string error;
  if (!oculon.open(programFolder.toStdString(), error) || !oculon.verify(error)) {
    QMessageBox::critical(nullptr, "Roadmind", QString::fromStdString(error));
    return 1;
  }
  const std::optional<QString> templates = roadmind::findTemplateFolder(programFolder);
  if (!templates) {
    QMessageBox::information(nullptr, "Roadmind", "Missing templates");
    return 1;
  }
  QVector<QPixmap> cars;
  const QString missing = roadmind::loadCarPictures(*templates, cars);
  if (!missing.isEmpty()) {
    QMessageBox::critical(nullptr, "Roadmind", missing);
    return 1;
  }
  roadmind::MainWindow window(oculon, programFolder, *templates, cars);
  window.start();
  window.show();
  if (window.help() != nullptr) window.help()->raise();
  if (options.isSet(screenshot)) {
    QCoreApplication::processEvents();
    return window.grab().save(options.value(screenshot), "PNG") ? 0 : 1;
  }
  return QApplication::exec();
}
