#include "Recovery/FileWriter.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/PendingRemovals.h"
#include "TestKit/TempDir.h"

namespace FileWriterTestFile {

namespace {

std::unique_ptr<Files::File> workFile(const TestKit::TempDir& dir, std::uint64_t size) {
  auto file = std::make_unique<Files::File>(dir.file("VX0000000000000001"));
  EXPECT_TRUE(file->createExclusive(0600));
  EXPECT_TRUE(file->setSize(size));
  return file;
}

TEST(FileWriterTest, PiecesInOrderFillThePresizedFile) {
  TestKit::TempDir dir;
  const std::string a = "holiday", b = "-", c = "photo.jpg";
  const std::string whole = a + b + c;
  std::unique_ptr<Files::File> sized = workFile(dir, whole.size());
  ASSERT_EQ(sized->write("xyz", 3), 3u);  // a file left past its start
  auto writer = std::make_unique<VXApp::FileWriter>(sized.release());
  // The first write rewinds: the pre-sized file is overwritten from byte 0.
  for (const std::string* piece : {&a, &b, &c}) {
    EXPECT_TRUE(writer->write(piece->data(), static_cast<std::uint32_t>(piece->size())));
  }
  writer->finish();
  EXPECT_FALSE(writer->writeFailed());
  const std::string name = writer->fileName();
  std::unique_ptr<Files::File> file(writer->detachFile());
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(writer->write("x", 1));
  writer.reset();  // empty now: the file stays
  ASSERT_TRUE(file->isOpen());
  ASSERT_TRUE(file->close());
  Files::File reread(name);
  ASSERT_TRUE(reread.open(false));
  std::vector<char> bytes(whole.size() + 1);
  EXPECT_EQ(reread.read(bytes.data(), static_cast<std::uint32_t>(bytes.size())), whole.size());
  EXPECT_EQ(std::string(bytes.data(), whole.size()), whole);
}

// A work file made without its size gets it at the finish when its writer
// wrote fewer bytes; one that got them all, or more, keeps what it got.
TEST(FileWriterTest, AnUnsizedFileGetsItsSizeAtTheFinish) {
  struct Case {
    const char* what;
    std::string bytes;
    std::uint64_t expected;
  };
  for (const Case& c : {Case{"short", "abc", 10}, Case{"whole", "0123456789", 10}, Case{"longer", "0123456789ab", 12},
                        Case{"nothing written", "", 10}}) {
    SCOPED_TRACE(c.what);
    TestKit::TempDir dir;
    VXApp::FileWriter writer(workFile(dir, 0).release());
    writer.sizeAtFinish(10);
    if (!c.bytes.empty()) {
      EXPECT_TRUE(writer.write(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())));
    }
    writer.finish();
    EXPECT_FALSE(writer.writeFailed());
    std::unique_ptr<Files::File> file(writer.detachFile());
    ASSERT_TRUE(file->close());
    EXPECT_EQ(std::filesystem::file_size(writer.fileName()), c.expected);
  }
}

TEST(FileWriterTest, AbortAndDestructionRemoveAHeldFile) {
  struct Case {
    const char* what;
    bool abortFirst;
  };
  for (const Case& c : {Case{"abort, twice, then delete", true}, Case{"delete while holding", false}}) {
    SCOPED_TRACE(c.what);
    TestKit::TempDir dir;
    auto writer = std::make_unique<VXApp::FileWriter>(workFile(dir, 4).release());
    const std::string name = writer->fileName();
    EXPECT_TRUE(writer->write("ab", 2));
    if (c.abortFirst) {
      writer->abort();
      EXPECT_FALSE(std::filesystem::exists(name));
      writer->abort();
      EXPECT_FALSE(writer->write("cd", 2));
      EXPECT_EQ(writer->fileName(), name);
      EXPECT_EQ(writer->detachFile(), nullptr);
    }
    writer.reset();
    EXPECT_FALSE(std::filesystem::exists(name));
  }
}

// A disk that fills up: /dev/full takes nothing. The writer reaches it through
// a link of its own, so removing "the work file" removes only the link.
TEST(FileWriterTest, AFullDiskIsAFailureNeverASuccess) {
  struct Case {
    const char* what;
    std::size_t pieceSize;
    bool writeAnswers;  // what write says; the failure shows at finish when true
  };
  // A small piece waits in the stream's buffer, a large one goes to the disk at once.
  const Case cases[] = {{"buffered piece, failure at finish", 100, true},
                        {"piece past the buffer, failure at write", 1 << 20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestKit::TempDir dir;
    const std::string link = dir.file("VX00000000000000FF");
    ASSERT_EQ(::symlink("/dev/full", link.c_str()), 0);
    auto file = std::make_unique<Files::File>(link);
    ASSERT_TRUE(file->open(true));
    VXApp::FileWriter writer(file.release());
    const std::vector<char> piece(c.pieceSize, 'x');
    EXPECT_EQ(writer.write(piece.data(), static_cast<std::uint32_t>(piece.size())), c.writeAnswers);
    if (c.writeAnswers) {
      EXPECT_FALSE(writer.writeFailed());
      EXPECT_EQ(writer.writeError(), ErrorCodes::resOK);
      writer.finish();
    }
    EXPECT_TRUE(writer.writeFailed());
    // The engine's write-error event, and the wizard, get the reason.
    EXPECT_EQ(writer.writeError(), ErrorCodes::resOutOfSpace);
    writer.abort();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  }
}

// A work file that cannot be deleted when its writer gives up is told and
// kept, and deleted when the program ends: the found data in it is the
// user's and must not stay in the work folder.
TEST(FileWriterTest, AWorkFileThatCannotBeDeletedIsDeletedAtExit) {
  TestKit::TempDir dir;
  auto writer = std::make_unique<VXApp::FileWriter>(workFile(dir, 4).release());
  const std::string name = writer->fileName();
  // A non-empty folder where the file was: its name cannot be unlinked.
  std::filesystem::remove(name);
  std::filesystem::create_directory(name);
  std::ofstream(name + "/inside") << "x";
  const std::size_t before = Files::pendingRemovalCount();
  writer->abort();
  EXPECT_EQ(Files::pendingRemovalCount(), before + 1);
  EXPECT_EQ(Files::retryPendingRemovals(), before + 1) << "still refused";

  // Once the name can go, the retry at exit takes it.
  std::filesystem::remove_all(name);
  std::ofstream(name) << "found data";
  EXPECT_EQ(Files::retryPendingRemovals(), before);
  EXPECT_FALSE(std::filesystem::exists(name));
}

}  // namespace

}  // namespace FileWriterTestFile
