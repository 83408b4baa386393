// The folders a run's writers know: files of one folder land in it
// however often it is reused, a folder removed during the run is made again
// rather than failing the files after it, and one swapped for a link is
// never followed.

#include "CommandLine/OutputFileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestKit/TempDir.h"

namespace OutputFolderCacheTestFile {

namespace {

namespace fs = std::filesystem;

// Writes `text` as a found file named `name` into `subfolders` below
// `folder`; its path relative to the folder, "" when it was not saved.
std::string writeFound(const std::string& folder, std::vector<std::string> subfolders, const std::string& name,
                       const std::string& text, CommandLine::OutputFileWriter::FolderCache& cache,
                       CommandLine::OutputFileWriter::NameNumbers& numbers) {
  CommandLine::OutputFileWriter::Target target;
  target.folder = folder;
  target.subfolders = std::move(subfolders);
  target.name = name;
  target.renameOnClash = true;
  target.numbers = &numbers;
  target.folders = &cache;
  std::atomic<bool> createFailed{false};
  CommandLine::OutputFileWriter writer(std::move(target), createFailed);
  if (!writer.write(text.data(), static_cast<std::uint32_t>(text.size()))) return "";
  writer.finish();
  return writer.saved() ? writer.relativePath() : "";
}

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OutputFolderCacheTest, FilesOfHeldFoldersLandInThem) {
  TestKit::TempDir dir;
  CommandLine::OutputFileWriter::FolderCache cache;
  CommandLine::OutputFileWriter::NameNumbers numbers;
  // A file where a folder is wanted: the folder becomes "DCIM (2)", for
  // every file, held or not.
  std::ofstream(fs::path(dir.path()) / "DCIM") << "not a folder";
  EXPECT_EQ(writeFound(dir.path(), {"DCIM", "100"}, "a.jpg", "one", cache, numbers), "DCIM (2)/100/a.jpg");
  EXPECT_EQ(writeFound(dir.path(), {"DCIM", "101"}, "a.jpg", "two", cache, numbers), "DCIM (2)/101/a.jpg");
  EXPECT_EQ(writeFound(dir.path(), {"DCIM", "100"}, "a.jpg", "three", cache, numbers), "DCIM (2)/100/a (2).jpg");
  EXPECT_EQ(writeFound(dir.path(), {}, "top.txt", "four", cache, numbers), "top.txt");
  EXPECT_EQ(contentOf(fs::path(dir.path()) / "DCIM (2)/100/a.jpg"), "one");
  EXPECT_EQ(contentOf(fs::path(dir.path()) / "DCIM (2)/101/a.jpg"), "two");
  EXPECT_EQ(contentOf(fs::path(dir.path()) / "DCIM (2)/100/a (2).jpg"), "three");
  EXPECT_EQ(contentOf(fs::path(dir.path()) / "top.txt"), "four");
}

TEST(OutputFolderCacheTest, FolderRemovedDuringTheRunIsMadeAgain) {
  TestKit::TempDir dir;
  CommandLine::OutputFileWriter::FolderCache cache;
  CommandLine::OutputFileWriter::NameNumbers numbers;
  ASSERT_EQ(writeFound(dir.path(), {"a", "b"}, "first.txt", "1", cache, numbers), "a/b/first.txt");
  fs::remove_all(fs::path(dir.path()) / "a");
  EXPECT_EQ(writeFound(dir.path(), {"a", "b"}, "second.txt", "2", cache, numbers), "a/b/second.txt");
  EXPECT_EQ(contentOf(fs::path(dir.path()) / "a/b/second.txt"), "2");
  // A known folder swapped for a link to elsewhere: never followed.
  TestKit::TempDir elsewhere;
  fs::remove_all(fs::path(dir.path()) / "a/b");
  fs::create_directory_symlink(elsewhere.path(), fs::path(dir.path()) / "a/b");
  EXPECT_EQ(writeFound(dir.path(), {"a", "b"}, "third.txt", "3", cache, numbers), "a/b (2)/third.txt");
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  // Many folders by turns: more than are held, each file still in its own.
  for (int round = 0; round < 2; ++round)
    for (int n = 0; n < 40; ++n)
      EXPECT_EQ(writeFound(dir.path(), {"t" + std::to_string(n)}, "f.bin", std::to_string(n), cache, numbers),
                "t" + std::to_string(n) + (round == 0 ? "/f.bin" : "/f (2).bin"));
  EXPECT_EQ(contentOf(fs::path(dir.path()) / "t39/f (2).bin"), "39");
}

}  // namespace

}  // namespace OutputFolderCacheTestFile
