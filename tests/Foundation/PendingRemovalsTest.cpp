#include "Foundation/PendingRemovals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestKit/TempDir.h"

namespace PendingRemovalsTestFile {

namespace {

// Many files over several folders, enough for the removal to use threads,
// and a few alone: every one goes, wherever it lies.
TEST(PendingRemovalsTest, ManyFilesInManyFoldersAllGo) {
  TestKit::TempDir dir;
  for (const std::size_t count : {std::size_t{3}, std::size_t{1200}}) {
    SCOPED_TRACE(count);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string folder = dir.path() + "/" + std::to_string(i % 7);
      std::filesystem::create_directories(folder);
      paths.push_back(folder + "/file" + std::to_string(i));
      std::ofstream(paths.back()) << "found data";
    }
    // A name already gone counts as deleted.
    paths.push_back(dir.path() + "/0/never-made");
    const std::size_t before = Files::pendingRemovalCount();
    EXPECT_EQ(Files::removeAllOrRetryAtExit(paths), 0u);
    EXPECT_EQ(Files::pendingRemovalCount(), before);
    for (const std::string& path : paths) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  }
}

// A name the system refuses to delete among many is kept for the retry at
// exit; the others still go.
TEST(PendingRemovalsTest, ARefusedNameAmongManyIsRetriedAtExit) {
  TestKit::TempDir dir;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < 600; ++i) {
    const std::string folder = dir.path() + "/" + std::to_string(i % 3);
    std::filesystem::create_directories(folder);
    paths.push_back(folder + "/file" + std::to_string(i));
    std::ofstream(paths.back()) << "x";
  }
  // A non-empty folder where a file was: its name cannot be unlinked.
  const std::string refused = paths[300];
  std::filesystem::remove(refused);
  std::filesystem::create_directory(refused);
  std::ofstream(refused + "/inside") << "x";

  const std::size_t before = Files::pendingRemovalCount();
  EXPECT_EQ(Files::removeAllOrRetryAtExit(paths), 1u);
  EXPECT_EQ(Files::pendingRemovalCount(), before + 1);
  for (const std::string& path : paths) {
    if (path != refused) {
      EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
  }
  std::filesystem::remove_all(refused);
  EXPECT_EQ(Files::retryPendingRemovals(), before);
}

}  // namespace

}  // namespace PendingRemovalsTestFile
