// Where Roadmind finds the files it ships with and where it writes its own.
#pragma once

#include <QString>
#include <optional>

namespace roadmind {

struct DataPaths {
  // Holds the car pictures (itself or its "cars" folder), the
  // demonstration road background_images/demo.jpg and demo.brn.
  QString dataFolder;
  // Holds the "background_images" folder that saved roads go to, and is
  // where the knowledge dialogs start.
  QString writableFolder;
};

// The program's own folder when it holds the car pictures (a build folder),
// else `installedDataFolder` (the installed share/roadmind) when that does;
// nothing when neither does.  Roadmind writes beside itself only when it
// runs from a folder of its own that it can write; an installed program
// writes into `userDataFolder` (the user's data folder for the program).
std::optional<DataPaths> locateDataPaths(const QString& programFolder, const QString& installedDataFolder,
                                         const QString& userDataFolder);

// locateDataPaths for the running program: the installed data folder lies
// where the installation put it relative to the program, the user's data
// folder is QStandardPaths::AppDataLocation.
std::optional<DataPaths> locateDataPaths();

}  // namespace roadmind
