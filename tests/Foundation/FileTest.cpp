#include "Foundation/File.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/ErrorCodes.h"
#include "Foundation/UnicodeConversion.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

namespace FileTestFile {

namespace {

using Files::File;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::string readAll(File& file) {
  std::string out(static_cast<std::size_t>(file.size()), '\0');
  EXPECT_TRUE(file.seekTo(0));
  out.resize(file.read(out.data(), static_cast<std::uint32_t>(out.size())));
  return out;
}

TEST(FileTest, OpenMissingFileReportsNotFound) {
  TestKit::TempDir dir;
  File file(dir.file("missing"));
  EXPECT_FALSE(file.open(false));
  EXPECT_EQ(file.lastError(), ENOENT);
  EXPECT_EQ(Utils::mapOSError(file.lastError()), ErrorCodes::resNotFound);
  EXPECT_FALSE(file.isOpen());
}

TEST(FileTest, MisuseIsRefusedWithInvalidArgumentAndLeavesTheFileWorking) {
  TestKit::TempDir dir;
  File file(dir.writeFile("data", bytesOf("0123456789")));
  ASSERT_TRUE(file.open(false));
  EXPECT_FALSE(file.open(true));
  EXPECT_EQ(file.lastError(), EINVAL);
  EXPECT_FALSE(file.create());
  EXPECT_EQ(file.lastError(), EINVAL);
  EXPECT_FALSE(file.remove());
  EXPECT_EQ(file.lastError(), EINVAL);
  EXPECT_TRUE(TestKit::readFileBytes(file.name()).size() == 10) << "remove while open deleted the file";
  EXPECT_EQ(file.seek(2, 3), -1);
  EXPECT_EQ(file.lastError(), EINVAL);
  EXPECT_EQ(readAll(file), "0123456789");
  EXPECT_TRUE(file.close());
  EXPECT_FALSE(file.close());
  EXPECT_EQ(file.lastError(), EINVAL);
}

// Every positioning and transfer operation of a closed file fails the same way.
TEST(FileTest, ClosedFileFailsEveryOperation) {
  TestKit::TempDir dir;
  File file(dir.writeFile("data", bytesOf("abc")));
  ASSERT_TRUE(file.create());
  ASSERT_TRUE(file.close());
  EXPECT_TRUE(file.isWritable()) << "close keeps the mode of the last open or create";
  char byte = 'x';
  const std::vector<std::pair<const char*, std::function<bool()>>> operations = {
      {"position", [&] { return file.position() == -1; }},
      {"size", [&] { return file.size() == -1; }},
      {"seek", [&] { return file.seek(0, 0) == -1; }},
      {"seekTo", [&] { return !file.seekTo(0); }},
      {"read", [&] { return file.read(&byte, 1) == 0; }},
      {"write", [&] { return file.write(&byte, 1) == 0; }},
      {"setSize", [&] { return !file.setSize(0); }},
  };
  for (const auto& [name, failed] : operations) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(file.open(false));  // sets the last error to 0 ...
    ASSERT_TRUE(file.close());      // ... and so does close
    EXPECT_TRUE(failed());
    EXPECT_EQ(file.lastError(), EINVAL);
  }
}

TEST(FileTest, SizeKeepsThePositionAndSeeksReportTheNewOne) {
  TestKit::TempDir dir;
  File file(dir.writeFile("data", std::vector<std::uint8_t>(1000, 7)));
  ASSERT_TRUE(file.open(false));
  EXPECT_EQ(file.seek(10, 0), 10);
  EXPECT_EQ(file.seek(90, 1), 100);
  EXPECT_EQ(file.size(), 1000);
  EXPECT_EQ(file.position(), 100);
  EXPECT_EQ(file.seek(-1, 2), 999);
  EXPECT_EQ(file.skip(5), 5) << "skipping may pass the end of a file";
  EXPECT_EQ(file.seek(-5, 0), -1);
  EXPECT_EQ(file.lastError(), EINVAL);
}

TEST(FileTest, SizeCountsBytesStillInTheWriteBuffer) {
  TestKit::TempDir dir;
  File file(dir.file("data"));
  ASSERT_TRUE(file.create());
  ASSERT_EQ(file.write("0123456789", 10), 10u);
  EXPECT_EQ(file.size(), 10);
  EXPECT_EQ(file.position(), 10);
  ASSERT_TRUE(file.seekTo(4));
  char buffer[3] = {};
  ASSERT_EQ(file.read(buffer, 3), 3u);
  ASSERT_EQ(file.write("ab", 2), 2u);
  EXPECT_EQ(file.size(), 10);
  ASSERT_EQ(file.read(buffer, 3), 1u);
  EXPECT_EQ(buffer[0], '9');
  EXPECT_EQ(readAll(file), "0123456ab9");
}

TEST(FileTest, ReadAtTheEndIsNotAnError) {
  TestKit::TempDir dir;
  File file(dir.writeFile("data", bytesOf("abc")));
  ASSERT_TRUE(file.open(false));
  char buffer[8];
  EXPECT_EQ(file.read(buffer, 8), 3u);
  errno = ENOENT;  // left over from some earlier call
  EXPECT_EQ(file.read(buffer, 8), 0u);
  EXPECT_EQ(file.lastError(), 0);
  EXPECT_FALSE(file.canRead());
  EXPECT_TRUE(file.seekTo(100)) << "positioning past the end is allowed";
  EXPECT_EQ(file.read(buffer, 8), 0u);
  EXPECT_EQ(file.lastError(), 0);
}

TEST(FileTest, WriteToAReadOnlyFileFails) {
  TestKit::TempDir dir;
  File file(dir.writeFile("data", bytesOf("abc")));
  ASSERT_TRUE(file.open(false));
  EXPECT_FALSE(file.canWrite());
  EXPECT_EQ(file.write("x", 1), 0u);
  EXPECT_EQ(file.lastError(), EBADF);
}

TEST(FileTest, AlternatingReadsAndWritesSeeTheRightBytes) {
  TestKit::TempDir dir;
  File file(dir.writeFile("data", bytesOf("0123456789")));
  ASSERT_TRUE(file.open(true));
  char buffer[4] = {};
  ASSERT_EQ(file.read(buffer, 2), 2u);
  ASSERT_EQ(file.write("AB", 2), 2u);
  ASSERT_EQ(file.read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "456");
  ASSERT_EQ(file.write("C", 1), 1u);
  EXPECT_EQ(file.position(), 8);
  EXPECT_EQ(readAll(file), "01AB456C89");
}

TEST(FileTest, SetSizeCutsAndExtendsWithZeros) {
  TestKit::TempDir dir;
  File file(dir.file("data"));
  ASSERT_TRUE(file.create());
  ASSERT_EQ(file.write("0123456789", 10), 10u);  // still in the stream's buffer
  ASSERT_TRUE(file.setSize(4));
  EXPECT_EQ(file.size(), 4);
  ASSERT_TRUE(file.setSize(6));
  EXPECT_EQ(readAll(file), std::string("0123\0\0", 6));
  ASSERT_TRUE(file.close());
  EXPECT_EQ(TestKit::readFileBytes(file.name()).size(), 6u);
}

TEST(FileTest, BeyondFourGibibytes) {
  TestKit::TempDir dir;
  File file(dir.file("large"));
  ASSERT_TRUE(file.create());
  const std::int64_t large = (std::int64_t{5} << 30) + 3;
  if (!file.setSize(static_cast<std::uint64_t>(large))) GTEST_SKIP() << "no sparse 5 GiB file here";
  EXPECT_EQ(file.size(), large);
  const std::uint64_t at = (std::uint64_t{4} << 30) + 10;
  ASSERT_TRUE(file.seekTo(at));
  ASSERT_EQ(file.write("xyz", 3), 3u);
  ASSERT_TRUE(file.seekTo(at + 1));
  char buffer[2];
  ASSERT_EQ(file.read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "yz");
  EXPECT_EQ(file.position(), static_cast<std::int64_t>(at + 3));
}

TEST(FileTest, CloseReportsAWriteThatFailedInTheBuffer) {
  File file(std::string("/dev/full"));
  if (!file.open(true)) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(file.write("data", 4), 4u);  // only buffered so far
  EXPECT_FALSE(file.flush());
  EXPECT_EQ(file.lastError(), ENOSPC);
  (void)file.write("more", 4);  // buffered or refused: either way close must report the failure
  EXPECT_FALSE(file.close());
  EXPECT_EQ(file.lastError(), ENOSPC);
  EXPECT_FALSE(file.isOpen());
}

TEST(FileTest, RemoveDeletesAClosedFile) {
  TestKit::TempDir dir;
  File file(dir.writeFile("data", bytesOf("abc")));
  EXPECT_TRUE(file.remove());
  EXPECT_NE(::access(file.name().c_str(), F_OK), 0);
  EXPECT_FALSE(file.remove());
  EXPECT_EQ(file.lastError(), ENOENT);
}

TEST(FileTest, CreateExclusiveRefusesAnExistingNameOrLink) {
  TestKit::TempDir dir;
  const std::string target = dir.writeFile("target", bytesOf("keep"));
  ASSERT_EQ(::symlink(target.c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
  for (const char* name : {"target", "link", "dangling"}) {
    SCOPED_TRACE(name);
    File file(dir.file(name));
    EXPECT_FALSE(file.createExclusive());
    EXPECT_EQ(file.lastError(), EEXIST);
  }
  EXPECT_EQ(TestKit::readFileBytes(target), bytesOf("keep"));
  EXPECT_NE(::access(dir.file("nowhere").c_str(), F_OK), 0) << "created through a dangling link";

  File fresh(dir.file("fresh"));
  ASSERT_TRUE(fresh.createExclusive());
  struct stat status {};
  ASSERT_EQ(::stat(fresh.name().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(fresh.write("x", 1), 1u);
}

// Names are bytes: a wide name becomes UTF-8 even under the "C" locale the tests
// run in, and a narrow name that is not UTF-8 is used as it is.
TEST(FileTest, NamesAreUsedByteForByte) {
  TestKit::TempDir dir;
  File wide(Utils::utf8ToWide(dir.path()) + L"/caf\u00e9 \U0001F600.bin");
  EXPECT_EQ(wide.name(), dir.path() + "/caf\xC3\xA9 \xF0\x9F\x98\x80.bin");
  ASSERT_TRUE(wide.create());

  const std::string latin1 = dir.file("caf\xE9.bin");
  File narrow(latin1);
  ASSERT_TRUE(narrow.create());
  ASSERT_EQ(narrow.write("1", 1), 1u);
  ASSERT_TRUE(narrow.close());
  EXPECT_EQ(TestKit::readFileBytes(latin1), bytesOf("1"));
}

}  // namespace

}  // namespace FileTestFile
