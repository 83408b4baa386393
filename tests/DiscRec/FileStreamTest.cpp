#include "DiscRec/FileStreamOSX.h"

#include "DiscRecTestKit.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace FileStreamTestFile {

using namespace DiscRec;

namespace {

std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return bytes;
}

std::int32_t forkSize(FileStream& stream, std::uint32_t fork, std::uint64_t& size) {
  ForkSizeInfo info{fork, 0, 0xdeadbeef};
  std::int32_t status = stream.fileProc(nullptr, FileMessages::forkSize, &info);
  size = info.size;
  return status;
}

struct Produced {
  std::int32_t status;
  std::uint32_t actual;
  std::vector<std::uint8_t> bytes;
};

Produced produce(FileStream& stream, std::uint64_t address, std::uint32_t count, std::uint32_t fork = 0) {
  std::vector<std::uint8_t> buffer(count);
  ProductionInfo info{address, buffer.data(), count, 0xffffffffu, 2048, fork};
  Produced out{stream.fileProc(nullptr, FileMessages::produceData, &info), info.actualCount, {}};
  if (out.actual <= count) out.bytes.assign(buffer.begin(), buffer.begin() + out.actual);
  return out;
}

}  // namespace

TEST(FileStream, ForkSizeIsMeasuredOnceAndRemembered) {
  TestKit::TempDir dir;
  std::string path = dir.writeFile("a.bin", pattern(5000));
  FileStream stream(path);
  std::uint64_t size = 0;
  EXPECT_EQ(forkSize(stream, 0, size), 0);
  EXPECT_EQ(size, 5000u);
  std::filesystem::remove(path);  // a second query must not need the file
  EXPECT_EQ(forkSize(stream, 0, size), 0);
  EXPECT_EQ(size, 5000u);
  EXPECT_EQ(forkSize(stream, 1, size), 0);
  EXPECT_EQ(size, 0u);
}

TEST(FileStream, AnEmptyFileIsMeasuredAgainEachTime) {
  TestKit::TempDir dir;
  std::string path = dir.writeFile("e.bin", {});
  FileStream stream(path);
  std::uint64_t size = 1;
  EXPECT_EQ(forkSize(stream, 0, size), 0);
  EXPECT_EQ(size, 0u);
  dir.writeFile("e.bin", pattern(10));
  EXPECT_EQ(forkSize(stream, 0, size), 0);
  EXPECT_EQ(size, 10u);
}

TEST(FileStream, ASparseFileOfFiveGiBIsMeasuredInFull) {
  TestKit::TempDir dir;
  std::string path = dir.file("big.bin");
  { std::FILE* f = std::fopen(path.c_str(), "wb"); ASSERT_NE(f, nullptr); std::fclose(f); }
  std::filesystem::resize_file(path, 5ULL << 30);
  FileStream stream(path);
  EXPECT_EQ(stream.size(), 5ULL << 30);
  // The last bytes of the file are produced from their 64-bit address.
  Produced tail = produce(stream, (5ULL << 30) - 100, 4096);
  EXPECT_EQ(tail.status, 0);
  EXPECT_EQ(tail.actual, 100u);
}

TEST(FileStream, ProducesTheRequestedRange) {
  TestKit::TempDir dir;
  const auto bytes = pattern(5000);
  std::string path = dir.writeFile("a.bin", bytes);
  FileStream stream(path);
  struct Row {
    std::uint64_t address;
    std::uint32_t count;
    std::uint32_t fork;
    std::uint32_t actual;
  } rows[] = {
      {0, 4096, 0, 4096}, {4096, 4096, 0, 904}, {8192, 4096, 0, 0}, {4999, 1, 0, 1}, {0, 4096, 1, 0},
  };
  for (const auto& row : rows) {
    Produced got = produce(stream, row.address, row.count, row.fork);
    SCOPED_TRACE(row.address);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.actual, row.actual);
    if (row.actual) {
      EXPECT_TRUE(std::equal(got.bytes.begin(), got.bytes.end(), bytes.begin() + static_cast<long>(row.address)));
    }
  }
}

TEST(FileStream, FailuresAnswerAFailureStatusNeverAnEmptySuccess) {
  TestKit::TempDir dir;
  // Deleted after the disc was laid out, before any data was produced.
  std::string gone = dir.writeFile("gone.bin", pattern(100));
  FileStream deleted(gone);
  EXPECT_EQ(deleted.size(), 100u);
  std::filesystem::remove(gone);
  EXPECT_EQ(produce(deleted, 0, 100).status, FileStream::statusNotFound);
  // Fork 1 is answered without the file.
  EXPECT_EQ(produce(deleted, 0, 100, 1).status, 0);

  // Never there at all: its size cannot be told and is not answered as 0 bytes.
  FileStream missing(dir.file("missing.bin"));
  std::uint64_t size = 7;
  EXPECT_EQ(forkSize(missing, 0, size), FileStream::statusNotFound);
  EXPECT_EQ(missing.size(), 0u);

  // Shorter than measured: the disc would get a cut file.
  std::string shrunk = dir.writeFile("shrunk.bin", pattern(5000));
  FileStream shrinking(shrunk);
  EXPECT_EQ(shrinking.size(), 5000u);
  std::filesystem::resize_file(shrunk, 1000);
  Produced got = produce(shrinking, 0, 4096);
  EXPECT_EQ(got.status, FileStream::statusIOError);
  EXPECT_EQ(produce(shrinking, 4096, 4096).status, FileStream::statusIOError);

  // A directory opens but cannot be read.
  FileStream folder(dir.path());
  EXPECT_NE(produce(folder, 0, 10).status, 0);
}

TEST(FileStream, OtherMessagesAndUnknownCodes) {
  DiscRecTestKit::FakeBackend backend;
  TestKit::TempDir dir;
  std::string path = dir.writeFile("a.bin", pattern(10));
  FileStream stream(path);
  TestKit::LogCapture log;
  EXPECT_EQ(stream.fileProc(nullptr, FileMessages::preBurn, nullptr), 0);
  EXPECT_EQ(stream.fileProc(nullptr, FileMessages::postBurn, nullptr), 0);
  EXPECT_EQ(stream.fileProc(nullptr, FileMessages::verification, nullptr), 0);
  EXPECT_EQ(stream.fileProc(nullptr, 0x41424344, nullptr), FileStream::statusUnsupported);
  EXPECT_EQ(produce(stream, 0, 10).actual, 10u);
  EXPECT_EQ(stream.fileProc(nullptr, FileMessages::release, nullptr), 0);
  const auto texts = DiscRecTestKit::messagesWith(log.messages(), path);
  EXPECT_EQ(texts, (std::vector<std::string>{path + " PreBurn", path + " PostBurn", path + " VerificationStarting",
                                             path + " Unsupported: 1094861636", path + " Release"}));
  // After the release the file is closed; the stream still answers its size.
  EXPECT_EQ(stream.size(), 10u);
}

}  // namespace FileStreamTestFile
