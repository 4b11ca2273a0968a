// Where Roadmind reads its shipped files and writes its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/data_paths.h"

namespace roadmind {
namespace {

class DataPathsTest : public ::testing::Test {
 protected:
  QTemporaryDir root;
  const QString program = root.path() + "/bin";
  const QString installed = root.path() + "/share/roadmind";
  const QString user = root.path() + "/home/.local/share/Roadmind";

  void SetUp() override {
    for (const QString& folder : {program, installed, user}) ASSERT_TRUE(QDir().mkpath(folder));
  }
  static void giveCars(const QString& folder) {
    ASSERT_TRUE(QDir().mkpath(folder + "/cars"));
    QFile car(folder + "/cars/car0.gif");
    ASSERT_TRUE(car.open(QIODevice::WriteOnly));
  }
};

TEST_F(DataPathsTest, BuildFolderReadsAndWritesBesideTheProgram) {
  giveCars(program);
  giveCars(installed);
  const std::optional<DataPaths> paths = locateDataPaths(program, installed, user);
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->dataFolder, program);
  EXPECT_EQ(paths->writableFolder, program);
}

// Even a program folder it could write (root's /usr/bin) gets nothing
// written into it once the program runs installed.
TEST_F(DataPathsTest, InstalledProgramReadsSharedFilesAndWritesIntoTheUserFolder) {
  giveCars(installed);
  const std::optional<DataPaths> paths = locateDataPaths(program, installed, user);
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->dataFolder, installed);
  EXPECT_EQ(paths->writableFolder, user);
}

TEST_F(DataPathsTest, NoCarPicturesAnywhereFindsNothing) { EXPECT_FALSE(locateDataPaths(program, installed, user)); }

}  // namespace
}  // namespace roadmind
