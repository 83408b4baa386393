#include "Engine/NamedFileContent.h"

#include "BlockIO/BlockReaderCacheNew.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "Engine/WriterThread.h"
#include "Support/RecordingWriter.h"
#include "TestKit/FakeBlockReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace NamedFileContentTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;
using ContentRun = VX::NamedFileContent::Run;
using EngineTest::RecordingWriter;

constexpr std::uint32_t kUnit = 16;

// The device: byte i is (i * 7 + 3) & 0xFF.
std::uint8_t deviceByte(std::uint64_t at) { return static_cast<std::uint8_t>(at * 7 + 3); }
Bytes deviceBytes(std::uint64_t at, std::uint64_t length) {
  Bytes out(length);
  for (std::uint64_t i = 0; i < length; ++i) out[i] = deviceByte(at + i);
  return out;
}
Bytes zeros(std::size_t n) { return Bytes(n, 0); }
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class DeviceSource : public VX::ContentSource {
 public:
  explicit DeviceSource(std::uint64_t size) : FSize(size) {}
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > FSize || out.size() > FSize - offset) return false;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = deviceByte(offset + i);
    return true;
  }

 private:
  std::uint64_t FSize;
};

// Stands in for the LZNT1 decoder: each input byte twice; a first byte of
// 0xEE is malformed input.
ErrorCodes::EResult doublingDecoder(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                                    std::size_t& produced) {
  produced = 0;
  if (!in.empty() && in[0] == 0xEE) return ErrorCodes::resInvalidParameter;
  for (const std::uint8_t byte : in) {
    if (out.size() - produced < 2) return ErrorCodes::resInvalidParameter;
    out[produced++] = byte;
    out[produced++] = byte;
  }
  return ErrorCodes::resOK;
}

Bytes doubled(const Bytes& in) {
  Bytes out;
  for (const std::uint8_t byte : in) out.insert(out.end(), {byte, byte});
  return out;
}

struct ContentCase {
  const char* FName;
  VX::NamedFileContent FContent;
  Bytes FExpected;
  std::uint64_t FDamagedUnits;
};

VX::NamedFileContent runs(std::uint64_t size, std::vector<ContentRun> pieces, std::uint32_t unit = 0) {
  VX::NamedFileContent content;
  content.Size = size;
  content.Runs = std::move(pieces);
  content.CompressionUnit = unit;
  return content;
}

VX::NamedFileContent resident(std::uint64_t size, Bytes data) {
  VX::NamedFileContent content;
  content.Size = size;
  content.Resident = true;
  content.ResidentData = std::move(data);
  return content;
}

class NamedFileContentTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(NamedFileContentTest, WritesTheFileBytesAndCountsDamage) {
  const ContentCase& c = GetParam();
  DeviceSource source(1 << 16);
  RecordingWriter writer;
  const std::atomic<bool> cancel{false};
  const VX::ContentWriteOutcome outcome =
      VX::writeNamedFileContent(c.FContent, source, writer, &doublingDecoder, cancel);
  EXPECT_TRUE(outcome.Written);
  EXPECT_EQ(writer.bytes(), c.FExpected);
  EXPECT_EQ(outcome.DamagedUnits, c.FDamagedUnits);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, NamedFileContentTest,
    ::testing::Values(
        ContentCase{"Resident", resident(5, {'h', 'e', 'l', 'l', 'o'}), {'h', 'e', 'l', 'l', 'o'}, 0},
        // An entry claiming more than its record holds: zeros after, damaged.
        ContentCase{"ResidentShorterThanSize", resident(4, {'a', 'b'}), {'a', 'b', 0, 0}, 1},
        ContentCase{"ResidentLongerThanSize", resident(2, {'a', 'b', 'c'}), {'a', 'b'}, 0},
        ContentCase{"SparseHoleBetweenRuns", runs(30, {{100, 10}, {0, 8, true}, {500, 12}}),
                    deviceBytes(100, 10) + zeros(8) + deviceBytes(500, 12), 0},
        // The file ends inside the last run: the rest of its cluster is not
        // the file's.
        ContentCase{"SizeEndsInsideARun", runs(12, {{0, 8, true}, {40, 64}}), zeros(8) + deviceBytes(40, 4), 0},
        ContentCase{"RunsShorterThanSize", runs(12, {{40, 8}}), deviceBytes(40, 8) + zeros(4), 1},
        ContentCase{"MissingPiece", runs(12, {{40, 4}, {0, 8, true, true}}), deviceBytes(40, 4) + zeros(8), 1},
        // Units of 16: stored whole (no hole: copied as is), compressed
        // (8 stored bytes and a sparse tail: decoded), wholly sparse.
        ContentCase{"CompressedUnits",
                    runs(48, {{1000, 16}, {2000, 8}, {0, 8, true}, {0, 16, true}}, kUnit),
                    deviceBytes(1000, 16) + doubled(deviceBytes(2000, 8)) + zeros(16), 0},
        // A decoded unit shorter than the unit ends in zeros; the last unit
        // stops at the file's size.
        ContentCase{"CompressedShortOutputAndPartialLastUnit",
                    runs(26, {{1000, 4}, {0, 12, true}, {3000, 2}, {0, 14, true}}, kUnit),
                    doubled(deviceBytes(1000, 4)) + zeros(8) + doubled(deviceBytes(3000, 2)) + zeros(6), 0},
        // The second unit's data does not decode (device byte 1277 is 0xEE):
        // zeros there, the others stay, and the file is damaged.
        ContentCase{"CompressedMalformedUnit",
                    runs(48, {{1000, 16}, {1277, 8}, {0, 8, true}, {2000, 4}, {0, 12, true}}, kUnit),
                    deviceBytes(1000, 16) + zeros(16) + doubled(deviceBytes(2000, 4)) + zeros(8), 1},
        ContentCase{"CompressedUnitWithAMissingPiece",
                    runs(32, {{1000, 8}, {0, 8, true, true}, {2000, 16}}, kUnit),
                    zeros(16) + deviceBytes(2000, 16), 1},
        ContentCase{"CompressionUnitTooLarge", runs(8, {{1000, 8}}, VX::maxCompressionUnit + 1), zeros(8), 1}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(NamedFileContentDecoder, WithoutADecoderACompressedUnitIsDamagedNotAFailure) {
  DeviceSource source(1 << 16);
  RecordingWriter writer;
  const std::atomic<bool> cancel{false};
  const VX::NamedFileContent content = runs(32, {{1000, 16}, {2000, 8}, {0, 8, true}}, kUnit);
  const VX::ContentWriteOutcome outcome = VX::writeNamedFileContent(content, source, writer, nullptr, cancel);
  EXPECT_TRUE(outcome.Written);
  EXPECT_EQ(outcome.DamagedUnits, 1u);
  EXPECT_EQ(writer.bytes(), deviceBytes(1000, 16) + zeros(16));
}

TEST(NamedFileContentFailures, AnUnreadablePieceOrARefusedWriteFailsTheFile) {
  DeviceSource source(1 << 12);  // the run past 4 KiB cannot be read
  const std::atomic<bool> cancel{false};
  RecordingWriter reader;
  EXPECT_FALSE(VX::writeNamedFileContent(runs(16, {{8000, 16}}), source, reader, &doublingDecoder, cancel).Written);
  EXPECT_FALSE(
      VX::writeNamedFileContent(runs(16, {{8000, 16}}, kUnit), source, reader, &doublingDecoder, cancel).Written);
  RecordingWriter refusing;
  refusing.failWrite(0, RecordingWriter::Fault::Refuse);
  EXPECT_FALSE(VX::writeNamedFileContent(resident(2, {1, 2}), source, refusing, &doublingDecoder, cancel).Written);
  const std::atomic<bool> cancelled{true};
  RecordingWriter stopped;
  EXPECT_FALSE(
      VX::writeNamedFileContent(runs(16, {{0, 16, true}}), source, stopped, &doublingDecoder, cancelled).Written);
}

// Through the writer thread: the plan is written instead of the extents, and
// a damaged file comes back written, marked damaged.
TEST(NamedFileContentWriter, TheWriterThreadWritesThePlanAndMarksDamage) {
  auto reader = std::make_shared<TestKit::FakeBlockReader>(512, 1024);
  auto cache = std::make_shared<DeviceUtils::BlockReaderCacheNew>(reader, 0x10000);
  VX::WriterThread thread(cache, 0);
  const auto fake = [](std::uint64_t at, std::uint64_t length) {
    Bytes out(length);
    for (std::uint64_t i = 0; i < length; ++i) out[i] = TestKit::FakeBlockReader::byteAt(at + i);
    return out;
  };
  struct File {
    VX::NamedFileContent Content;
    Bytes Expected;
    bool Damaged;
  };
  std::vector<File> files = {
      {resident(3, {'x', 'y', 'z'}), {'x', 'y', 'z'}, false},
      {runs(40, {{4096, 16}, {0, 8, true}, {8192, 16}}), fake(4096, 16) + zeros(8) + fake(8192, 16), false},
      {runs(24, {{4096, 16}, {0, 8, true, true}}), fake(4096, 16) + zeros(8), true},
  };
  std::vector<std::unique_ptr<RecordingWriter>> writers;
  std::vector<std::unique_ptr<VX::RecoveredFileInfo>> infos;
  for (File& file : files) {
    VX::RecoveredFileInfoImpl::Named named;
    named.Name = "f";
    named.Content = std::make_shared<VX::NamedFileContent>(file.Content);
    infos.push_back(std::make_unique<VX::RecoveredFileInfo>(new VX::RecoveredFileInfoImpl(std::move(named), 0, {})));
    writers.push_back(std::make_unique<RecordingWriter>());
    EXPECT_EQ(infos.back()->getSize(), file.Content.Size);
    std::vector<VX::WriterThread::Extent> extents;
    for (const ContentRun& run : file.Content.Runs)
      if (!run.Sparse) extents.emplace_back(run.Offset, run.Length);
    ASSERT_TRUE(thread.tryAddWriteRequest(extents, infos.back().get(), writers.back().get(),
                                          std::make_shared<VX::NamedFileContent>(file.Content)));
  }
  std::size_t back = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (back < files.size() && std::chrono::steady_clock::now() < deadline) {
    VX::RecoveredFileInfo* info = nullptr;
    VX::FileWriter* writer = nullptr;
    bool canceled = true;
    if (!thread.getCompletedRequest(info, writer, canceled)) {
      thread.waitForCompleted(20);
      continue;
    }
    EXPECT_FALSE(canceled);
    ++back;
  }
  ASSERT_EQ(back, files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(writers[i]->bytes(), files[i].Expected);
    EXPECT_EQ(writers[i]->finishes(), 1);
    EXPECT_EQ(infos[i]->isContentDamaged(), files[i].Damaged);
  }
  thread.terminate();
  thread.join();
}

}  // namespace

}  // namespace NamedFileContentTestFile
