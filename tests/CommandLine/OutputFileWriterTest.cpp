// A found file stands under its own name only once it is whole: while it is
// written the folder shows no name of it (or only a temporary one where the
// file system cannot make a file of no name), a canceled file leaves
// nothing, and its name never replaces nor follows what is already there.

#include "CommandLine/OutputFileWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestKit/TempDir.h"

namespace OutputFileWriterTestFile {

namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every name in the folder, below it too, but for the folders themselves.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_symlink() || !entry.is_directory())
      names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

bool isTemporaryName(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  return name.rfind(".vx5-", 0) == 0 && name.size() > 5 && name.substr(name.size() - 5) == ".part";
}

CommandLine::OutputFileWriter::Target targetIn(const std::string& folder, const std::string& name) {
  CommandLine::OutputFileWriter::Target target;
  target.folder = folder;
  target.subfolders = {"DCIM"};
  target.name = name;
  return target;
}

TEST(OutputFileWriterTest, NoNameStandsForAFileUntilItIsWhole) {
  TestKit::TempDir dir;
  CommandLine::OutputFileWriter::Target target = targetIn(dir.path(), "a.jpg");
  target.modifiedUS = 1'600'000'000'123'456ull;
  std::atomic<bool> createFailed{false};
  CommandLine::OutputFileWriter writer(std::move(target), createFailed);
  ASSERT_TRUE(writer.write("half", 4));
  for (const std::string& name : namesIn(dir.path())) EXPECT_TRUE(isTemporaryName(name)) << name;
  ASSERT_TRUE(writer.write(" and the rest", 13));
  writer.finish();
  ASSERT_TRUE(writer.saved()) << writer.failure();
  EXPECT_FALSE(createFailed);
  EXPECT_EQ(writer.relativePath(), "DCIM/a.jpg");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"DCIM/a.jpg"});
  EXPECT_EQ(contentOf(dir.file("DCIM/a.jpg")), "half and the rest");
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("DCIM/a.jpg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1'600'000'000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123'456'000);
  EXPECT_EQ(st.st_nlink, 1u);
  // The modes follow the umask, as for any file made new.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
}

TEST(OutputFileWriterTest, ACanceledFileLeavesNothing) {
  TestKit::TempDir dir;
  std::atomic<bool> createFailed{false};
  CommandLine::OutputFileWriter writer(targetIn(dir.path(), "a.jpg"), createFailed);
  ASSERT_TRUE(writer.write("cut short", 9));
  writer.abort();
  EXPECT_FALSE(writer.saved());
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

// A name taken by a file, a link to a file elsewhere, or a link to nowhere:
// left as it is, and the found file takes the next free name, or fails
// without renaming on clash.
struct ClashCase {
  const char* FName;
  void (*FPlant)(const TestKit::TempDir& dir, const TestKit::TempDir& elsewhere);
};
void PrintTo(const ClashCase& c, std::ostream* out) { *out << c.FName; }

class OutputFileWriterClashTest : public ::testing::TestWithParam<ClashCase> {};

TEST_P(OutputFileWriterClashTest, NeverReplacesNorFollowsWhatIsThere) {
  for (const bool renameOnClash : {true, false}) {
    SCOPED_TRACE(renameOnClash ? "renamed on a clash" : "failed on a clash");
    TestKit::TempDir dir;
    TestKit::TempDir elsewhere;
    fs::create_directory(dir.file("DCIM"));
    GetParam().FPlant(dir, elsewhere);
    const std::vector<std::string> before = namesIn(dir.path());
    CommandLine::OutputFileWriter::Target target = targetIn(dir.path(), "a.jpg");
    target.renameOnClash = renameOnClash;
    CommandLine::OutputFileWriter::NameNumbers numbers;
    target.numbers = &numbers;
    std::atomic<bool> createFailed{false};
    CommandLine::OutputFileWriter writer(std::move(target), createFailed);
    ASSERT_TRUE(writer.write("found", 5));
    writer.finish();
    std::vector<std::string> after = before;
    if (renameOnClash) {
      ASSERT_TRUE(writer.saved()) << writer.failure();
      EXPECT_EQ(writer.relativePath(), "DCIM/a (2).jpg");
      EXPECT_EQ(contentOf(dir.file("DCIM/a (2).jpg")), "found");
      after.push_back("DCIM/a (2).jpg");
      std::sort(after.begin(), after.end());
    } else {
      EXPECT_FALSE(writer.saved());
      EXPECT_TRUE(createFailed);
      EXPECT_NE(writer.failure().find("exists"), std::string::npos) << writer.failure();
    }
    EXPECT_EQ(namesIn(dir.path()), after);
    EXPECT_EQ(contentOf(elsewhere.file("theirs.jpg")), "theirs");
    EXPECT_FALSE(fs::exists(elsewhere.file("nothing.jpg")));
  }
}

INSTANTIATE_TEST_SUITE_P(Names, OutputFileWriterClashTest, ::testing::Values(
  ClashCase{"AFile", [](const TestKit::TempDir& d, const TestKit::TempDir& e) {
    std::ofstream(e.file("theirs.jpg")) << "theirs";
    std::ofstream(d.file("DCIM/a.jpg")) << "mine";
  }},
  ClashCase{"ALinkToAFile", [](const TestKit::TempDir& d, const TestKit::TempDir& e) {
    std::ofstream(e.file("theirs.jpg")) << "theirs";
    fs::create_symlink(e.file("theirs.jpg"), d.file("DCIM/a.jpg"));
  }},
  ClashCase{"ALinkToNowhere", [](const TestKit::TempDir& d, const TestKit::TempDir& e) {
    std::ofstream(e.file("theirs.jpg")) << "theirs";
    fs::create_symlink(e.file("nothing.jpg"), d.file("DCIM/a.jpg"));
  }}),
  [](const ::testing::TestParamInfo<ClashCase>& info) { return std::string(info.param.FName); });

}  // namespace

}  // namespace OutputFileWriterTestFile
