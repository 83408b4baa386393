// Writers that share the open folders: each file lands in the folder its
// target names (the one entered as "name (2)" too), a folder removed between
// two files is made again, one moved away is not written into, and no
// descriptor outlives the writers.

#include "CommandLine/OutputFileWriter.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace OpenFoldersTestFile {
namespace {

namespace fs = std::filesystem;
using CommandLine::OutputFileWriter;

std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OpenFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vx5-open-folders-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    FRoot = pattern;
  }
  void TearDown() override { fs::remove_all(FRoot); }

  // Writes one file through a writer sharing FFolders; its relative path.
  std::string save(const std::vector<std::string>& subfolders, const std::string& name, const std::string& bytes) {
    OutputFileWriter::Target target;
    target.folder = FRoot.string();
    target.subfolders = subfolders;
    target.name = name;
    target.renameOnClash = true;
    target.numbers = &FNumbers;
    target.folders = &FFolders;
    OutputFileWriter writer(std::move(target), FCreateFailed);
    EXPECT_TRUE(writer.write(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    writer.finish();
    EXPECT_TRUE(writer.saved()) << writer.failure();
    return writer.relativePath();
  }

  fs::path FRoot;
  std::atomic<bool> FCreateFailed{false};
  OutputFileWriter::NameNumbers FNumbers;
  OutputFileWriter::OpenFolders FFolders;
};

TEST_F(OpenFoldersTest, EachFileLandsInItsFolderEvenWhenOneIsRemovedMeanwhile) {
  const std::size_t before = openDescriptors();
  EXPECT_EQ(save({"Vol", "Album"}, "a.jpg", "A"), "Vol/Album/a.jpg");
  EXPECT_EQ(save({"Vol", "Album"}, "a.jpg", "B"), "Vol/Album/a (2).jpg");
  // A file where a folder goes: the folder is "Other (2)", for every file.
  { std::ofstream(FRoot / "Vol" / "Other") << "not a folder"; }
  EXPECT_EQ(save({"Vol", "Other"}, "c.txt", "C"), "Vol/Other (2)/c.txt");
  EXPECT_EQ(save({"Vol", "Other"}, "d.txt", "D"), "Vol/Other (2)/d.txt");
  // The user removes a folder the writers hold open: the next file makes it
  // again rather than going into the removed one.
  fs::remove_all(FRoot / "Vol" / "Album");
  EXPECT_EQ(save({"Vol", "Album"}, "e.jpg", "E"), "Vol/Album/e.jpg");
  EXPECT_EQ(readAll(FRoot / "Vol" / "Album" / "e.jpg"), "E");
  // Or moves it away: the next file goes where its path says.
  fs::rename(FRoot / "Vol" / "Album", FRoot / "Moved");
  EXPECT_EQ(save({"Vol", "Album"}, "f.jpg", "F"), "Vol/Album/f.jpg");
  EXPECT_EQ(readAll(FRoot / "Vol" / "Album" / "f.jpg"), "F");
  EXPECT_FALSE(fs::exists(FRoot / "Moved" / "f.jpg"));
  EXPECT_EQ(readAll(FRoot / "Vol" / "Other (2)" / "d.txt"), "D");
  EXPECT_EQ(readAll(FRoot / "Vol" / "Other"), "not a folder");
  // Many folders in turn: only a few stay open, and none once let go.
  for (int i = 0; i < 40; ++i) {
    const std::string folder = "F" + std::to_string(i % 20);
    EXPECT_EQ(save({"Vol", folder}, "x" + std::to_string(i), "x"), "Vol/" + folder + "/x" + std::to_string(i));
  }
  EXPECT_LE(openDescriptors(), before + 8);
  FFolders.recent.clear();
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_FALSE(FCreateFailed.load());
}

}  // namespace
}  // namespace OpenFoldersTestFile
