#include "DiscRec/DeviceOSX.h"
#include "DiscRec/FileSystemOSX.h"

#include "DiscRecTestKit.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace DiscRecFileSystemTestFile {

using namespace DiscRec;
using DiscRecTestKit::FakeBackend;
using DiscRecTestKit::messagesWith;

namespace {

// The names of a node's children, in creation order.
std::vector<std::string> childNames(const FSNode& node) {
  std::vector<std::string> out;
  for (const FSNode* child : node.children()) out.push_back(child->name());
  return out;
}

const FSNode* at(const FSNode& root, const std::vector<std::string>& path) {
  const FSNode* node = &root;
  for (const auto& element : path) {
    node = node->findChild(element);
    if (!node) return nullptr;
  }
  return node;
}

class DiscFileSystem : public ::testing::Test {
protected:
  std::string source(std::size_t bytes) {
    return dir.writeFile("src" + std::to_string(FNext++), std::vector<std::uint8_t>(bytes, 0x5a));
  }
  FileSystemImpl& impl() { return *fs.impl(); }

  FakeBackend fake;
  TestKit::TempDir dir;
  FileSystem fs;
  int FNext = 0;
};

TEST_F(DiscFileSystem, CreatesFoldersOnTheWayAndCountsThem) {
  TestKit::LogCapture log;
  EXPECT_EQ(impl().usedSectors(), 32u);
  EXPECT_EQ(fs.addFile(source(1), "Photos/2019/a.jpg"), ErrorCodes::resOK);
  EXPECT_EQ(messagesWith(log.messages(), "AutoCreating"),
            (std::vector<std::string>{"AutoCreating Photos in Photos/2019/a.jpg", "AutoCreating 2019 in Photos/2019/a.jpg"}));
  EXPECT_EQ(impl().usedSectors(), 32u + 2 + 1);
  log.clear();
  EXPECT_EQ(fs.addFile(source(1), "Photos/2019/b.jpg"), ErrorCodes::resOK);
  EXPECT_TRUE(messagesWith(log.messages(), "AutoCreating").empty());
  EXPECT_EQ(fs.addFile(source(1), "a.jpg"), ErrorCodes::resOK);
  EXPECT_EQ(childNames(impl().root()), (std::vector<std::string>{"Photos", "a.jpg"}));
  EXPECT_EQ(childNames(*at(impl().root(), {"Photos", "2019"})), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_EQ(impl().usedSectors(), 32u + 2 + 3);
}

TEST_F(DiscFileSystem, RefusalsAnswerAlreadyExistsAndKeepTheCounts) {
  ASSERT_EQ(fs.addFile(source(1), "Photos/2019/a.jpg"), ErrorCodes::resOK);
  ASSERT_EQ(fs.addFile(source(1), "a.jpg"), ErrorCodes::resOK);
  struct Row {
    const char* discPath;
    const char* line;
  } rows[] = {
      {"Photos/2019/a.jpg", "Could not add Photos/2019/a.jpg - File a.jpg could not be created"},
      {"a.jpg/x.jpg", "Could not add a.jpg/x.jpg - Path element a.jpg is a file"},
      {"Photos", "Could not add Photos - File Photos could not be created"},
  };
  for (const auto& row : rows) {
    TestKit::LogCapture log;
    const std::uint32_t used = impl().usedSectors();
    EXPECT_EQ(fs.addFile(source(5000), row.discPath), ErrorCodes::resAlreadyExists) << row.discPath;
    EXPECT_EQ(messagesWith(log.messages(), "Could not add"), std::vector<std::string>{row.line});
    EXPECT_EQ(impl().usedSectors(), used);
    // The object dump of the line carries the counts.
    ASSERT_FALSE(log.messages().empty());
    EXPECT_NE(log.messages().back().find("UsedSectorCount=" + std::to_string(used - 32)), std::string::npos);
  }
}

TEST_F(DiscFileSystem, NamesAreExactBytesAndOnlySlashSeparates) {
  EXPECT_EQ(fs.addFile(source(1), "a.jpg"), ErrorCodes::resOK);
  EXPECT_EQ(fs.addFile(source(1), "A.JPG"), ErrorCodes::resOK);
  // A backslash is part of a Linux file name, not a separator.
  EXPECT_EQ(fs.addFile(source(1), "Photos\\2019\\c.jpg"), ErrorCodes::resOK);
  EXPECT_EQ(fs.addFile(source(1), "/b.jpg"), ErrorCodes::resOK);
  EXPECT_EQ(fs.addFile(source(1), "x//y.jpg"), ErrorCodes::resOK);
  EXPECT_EQ(fs.addFile(source(1), "z/"), ErrorCodes::resOK);
  // x already holds an empty-named folder: no file of that name beside it.
  EXPECT_EQ(fs.addFile(source(1), "x/"), ErrorCodes::resAlreadyExists);
  EXPECT_EQ(fs.addFile(source(1), "caf\xc3\xa9 [1].jpg"), ErrorCodes::resOK);
  EXPECT_EQ(childNames(impl().root()),
            (std::vector<std::string>{"a.jpg", "A.JPG", "Photos\\2019\\c.jpg", "", "x", "z", "caf\xc3\xa9 [1].jpg"}));
  EXPECT_EQ(childNames(*at(impl().root(), {""})), std::vector<std::string>{"b.jpg"});
  EXPECT_EQ(childNames(*at(impl().root(), {"x"})), std::vector<std::string>{""});
  EXPECT_FALSE(at(impl().root(), {"z", ""})->isDirectory());
  EXPECT_TRUE(at(impl().root(), {"x", ""})->isDirectory());
  EXPECT_FALSE(at(impl().root(), {"x", ""})->findChild("y.jpg")->isDirectory());
}

TEST_F(DiscFileSystem, FileSectorCosts) {
  struct Row {
    std::size_t bytes;
    std::uint32_t sectors;
  } rows[] = {{0, 0}, {1, 1}, {2048, 1}, {2049, 2}, {4096, 2}};
  std::uint32_t expected = 32;
  int n = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(fs.addFile(source(row.bytes), "f" + std::to_string(n++)), ErrorCodes::resOK);
    expected += row.sectors;
    EXPECT_EQ(impl().usedSectors(), expected) << row.bytes;
  }
  EXPECT_EQ(sectorsFor(5ULL << 30), 2621440u);
}

TEST_F(DiscFileSystem, AHugeSparseFileCountsItsFullSize) {
  std::string path = dir.file("huge.bin");
  dir.writeFile("huge.bin", {});
  std::filesystem::resize_file(path, (5ULL << 30) + 1);
  ASSERT_EQ(fs.addFile(path, "huge.bin"), ErrorCodes::resOK);
  EXPECT_EQ(impl().usedSectors(), 32u + 2621441u);
}

TEST_F(DiscFileSystem, TakesTheFreeSpaceOfABlankDiscOnly) {
  FakeDiscRec::Recorder r;
  r.info = DiscRecTestKit::identity("dev");
  r.status = DiscRecTestKit::mediaStatus(false, 1000, MediaTypes::cdr);
  std::size_t index = fake->addRecorder(r);
  fake->setNowMS(5'000'000);
  Manager manager;
  manager.refresh();
  EXPECT_EQ(fs.setDevice(*manager.device(0)), ErrorCodes::resNotReady);
  EXPECT_EQ(fs.freeSectors(), 0u);
  fake->recorder(index).status = DiscRecTestKit::mediaStatus(true, 40, MediaTypes::cdr);
  fake->setNowMS(5'001'000);
  EXPECT_EQ(fs.setDevice(*manager.device(0)), ErrorCodes::resOK);
  EXPECT_EQ(fs.freeSectors(), 8u);
  ASSERT_EQ(fs.addFile(source(9 * 2048), "big"), ErrorCodes::resOK);
  EXPECT_EQ(fs.freeSectors(), 0u);
}

TEST(DiscFileSystemLifetime, DetachesChildrenBeforeParentsAndSurvivesDeepTrees) {
  FakeBackend fake;
  TestKit::TempDir dir;
  std::string src = dir.writeFile("s", {1, 2, 3});
  {
    FileSystem fs;
    ASSERT_EQ(fs.addFile(src, "A/B/c"), ErrorCodes::resOK);
    ASSERT_EQ(fs.addFile(src, "A/d"), ErrorCodes::resOK);
  }
  const auto journal = fake->journal();
  EXPECT_EQ(std::vector<std::string>(journal.end() - 4, journal.end()),
            (std::vector<std::string>{"remove B/c", "remove A/B", "remove A/d", "remove ROOT/A"}));
  EXPECT_EQ(fake->liveObjects(), 0u);

  // A very deep path builds and tears down without exhausting the stack.
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "d/";
  {
    // Each folder's debug line repeats the whole path: keep them unbuilt.
    const int level = Log::globalLevel;
    Log::globalLevel = Log::llError;
    FileSystem fs;
    EXPECT_EQ(fs.addFile(src, deep + "leaf"), ErrorCodes::resOK);
    EXPECT_EQ(fs.impl()->usedSectors(), 32u + 20000 + 1);
    Log::globalLevel = level;
  }
  EXPECT_EQ(fake->liveObjects(), 0u);
}

TEST(DiscFileSystemBurn, BurnsRealFilesByteExactReadingThemOnlyWhileWriting) {
  FakeBackend fake;
  FakeDiscRec::Recorder r;
  r.info = DiscRecTestKit::identity("dev");
  r.status = DiscRecTestKit::mediaStatus(true, 359847, MediaTypes::dvdr);
  std::size_t index = fake->addRecorder(r);
  Manager manager;
  manager.refresh();

  TestKit::TempDir dir;
  const std::vector<std::string> samples = {"BMP.bmp", "Canon.jpg", "AIFF.aif", "DjVu.djvu"};
  FileSystem fs;
  ASSERT_EQ(fs.setDevice(*manager.device(0)), ErrorCodes::resOK);
  std::uint64_t total = 0;
  for (const auto& name : samples) {
    std::string path = TestKit::samplePath(name);
    total += TestKit::readFileBytes(path).size();
    ASSERT_EQ(fs.addFile(path, "Pictures/" + name), ErrorCodes::resOK) << path;
  }
  // Changed after it was added: the disc must carry the bytes of burn time.
  std::string late = dir.writeFile("late.txt", {'o', 'l', 'd'});
  ASSERT_EQ(fs.addFile(late, "late.txt"), ErrorCodes::resOK);
  dir.writeFile("late.txt", {'n', 'e', 'w'});

  Image* raw = nullptr;
  ASSERT_EQ(fs.createImage(raw), ErrorCodes::resOK);
  std::unique_ptr<Image> image(raw);
  EXPECT_EQ(image->length(), (total + 3 + 2047) / 2048 + 32);
  EXPECT_TRUE(fake->recorder(index).disc.empty());
  EXPECT_EQ(manager.device(0)->record(*image, nullptr), ErrorCodes::resOK);

  const auto& disc = fake->recorder(index).disc;
  ASSERT_EQ(disc.size(), samples.size() + 1);
  for (const auto& name : samples)
    EXPECT_EQ(disc.at("Pictures/" + name), TestKit::readFileBytes(TestKit::samplePath(name))) << name;
  EXPECT_EQ(disc.at("late.txt"), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
}

TEST(DiscFileSystemBurn, ASourceGoneBeforeTheBurnFailsTheRecording) {
  FakeBackend fake;
  FakeDiscRec::Recorder r;
  r.info = DiscRecTestKit::identity("dev");
  r.status = DiscRecTestKit::mediaStatus(true, 1000, MediaTypes::cdr);
  fake->addRecorder(r);
  Manager manager;
  manager.refresh();
  TestKit::TempDir dir;
  std::string path = dir.writeFile("a", std::vector<std::uint8_t>(3000, 1));
  FileSystem fs;
  ASSERT_EQ(fs.addFile(path, "a"), ErrorCodes::resOK);
  std::filesystem::remove(path);
  Image* raw = nullptr;
  EXPECT_EQ(fs.createImage(raw), ErrorCodes::resOK);
  std::unique_ptr<Image> image(raw);
  EXPECT_EQ(manager.device(0)->record(*image, nullptr), ErrorCodes::resUnhandledOSError);
}

}  // namespace

}  // namespace DiscRecFileSystemTestFile
