#include "app/data_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/startup_files.h"

namespace roadmind {

std::optional<DataPaths> locateDataPaths(const QString& programFolder, const QString& installedDataFolder,
                                         const QString& userDataFolder) {
  if (findTemplateFolder(programFolder)) {
    // A folder the program was built in, or copied to with its files.
    if (QFileInfo(programFolder).isWritable()) return DataPaths{programFolder, programFolder};
    return DataPaths{programFolder, userDataFolder};
  }
  // Installed: the shared files are read-only whoever runs the program,
  // root included, so nothing is written beside them.
  if (findTemplateFolder(installedDataFolder)) return DataPaths{installedDataFolder, userDataFolder};
  return std::nullopt;
}

std::optional<DataPaths> locateDataPaths() {
  const QString program = QCoreApplication::applicationDirPath();
  const QString installed = QDir::cleanPath(program + "/" + ROADMIND_INSTALLED_DATA_FROM_PROGRAM);
  return locateDataPaths(program, installed, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

}  // namespace roadmind
