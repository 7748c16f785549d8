/*
 * Checks that FolderWatch reports each kind of change to a file by its full path, and that polling
 * fails once the watched folder is gone.
 */
#include "platform/folder_watch.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace razi::test {
namespace {

// A Poll that fails counts as a test failure; the result tells whether the path was among the
// changes.
bool Reports(platform::FolderWatch& watch, const std::string& path) {
  std::vector<std::string> changed;
  EXPECT_TRUE(watch.Poll(changed));
  return std::find(changed.begin(), changed.end(), path) != changed.end();
}

TEST(FolderWatchTest, ReportsEachChangedFileByItsPathUntilTheFolderGoes) {
  TempDir dir;
  // Drops the trailing separator that GbkPath carries.
  const std::string folder = dir.GbkPath().substr(0, dir.GbkPath().size() - 1);
  platform::FolderWatch watch;
  // Skips the test when the first Add fails; adding the same folder again must also succeed.
  if (!watch.Add(folder)) GTEST_SKIP() << "no folder watch on this platform";
  EXPECT_TRUE(watch.Add(folder));
  const std::string file = folder + platform::kPathSeparator + "用户.ini";
  const std::filesystem::path native = PathFromGbk(file);

  EXPECT_FALSE(Reports(watch, file));
  WriteFileBytes(native, "[S]\r\n");
  EXPECT_TRUE(Reports(watch, file));
  // A change is reported only once.
  EXPECT_FALSE(Reports(watch, file));  // reported once
  // Moving the modification time one second forward counts as a change even with the same content.
  std::filesystem::last_write_time(native, std::filesystem::last_write_time(native) +
                                               std::chrono::seconds(1));
  EXPECT_TRUE(Reports(watch, file));
  WriteFileBytes(PathFromGbk(file + ".new"), "[T]\r\n");
  // Replacing the file by a rename is reported too.
  std::filesystem::rename(PathFromGbk(file + ".new"), native);
  EXPECT_TRUE(Reports(watch, file));
  std::filesystem::remove(native);
  EXPECT_TRUE(Reports(watch, file));

  // Once the folder itself is gone the watch cannot tell any more.
  std::filesystem::remove_all(PathFromGbk(folder));
  std::vector<std::string> changed;
  // Poll keeps failing on later calls as well.
  EXPECT_FALSE(watch.Poll(changed));
  EXPECT_FALSE(watch.Poll(changed));
}

}  // namespace
}  // namespace razi::test
