// A found file read where it lies on the device: its runs in file order
// through a read-only descriptor, zeros where sectors are unreadable, and the
// device's identity that tells it from another put in its place.
#include "Recovery/FoundFileStream.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Recovery/DeviceIdentity.h"
#include "TestKit/TempDir.h"

namespace VXApp {

namespace FoundFileStreamTestFile {

namespace {

// A device image of 64 KiB whose byte n is (n * 7 + n / 251) % 256: no two
// sectors alike.
std::vector<std::uint8_t> deviceBytes(std::size_t size = 64 * 1024) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t n = 0; n < size; ++n) bytes[n] = static_cast<std::uint8_t>((n * 7 + n / 251) % 256);
  return bytes;
}

std::shared_ptr<FoundFileDevice> deviceOver(const std::string& path, std::uint64_t begin, std::uint64_t length,
                                            FoundFileDevice::UnreadableCheck unreadable = {}) {
  FoundFileDevice::Place place{path, begin, length, 512};
  return std::make_shared<FoundFileDevice>(place, std::move(unreadable));
}

std::vector<std::uint8_t> readAll(Utils::RandomAccessStream& stream, std::uint32_t piece) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> buffer(piece);
  for (;;) {
    const std::uint32_t got = stream.read(buffer.data(), piece);
    if (got == 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + got);
  }
  return out;
}

TEST(FoundFileStreamTest, ReadsTheRunsInFileOrderWhateverThePieces) {
  TestKit::TempDir dir;
  const std::vector<std::uint8_t> image = deviceBytes();
  // The device begins 1024 bytes into the image file.
  const std::string path = dir.writeFile("card.img", image);
  auto device = deviceOver(path, 1024, image.size() - 1024);
  const FoundFileStream::Runs runs = {{8192, 5000}, {512, 700}, {30000, 1}, {20000, 3000}};
  std::vector<std::uint8_t> expected;
  for (const auto& [offset, length] : runs)
    expected.insert(expected.end(), image.begin() + 1024 + offset, image.begin() + 1024 + offset + length);
  for (std::uint32_t piece : {1u, 511u, 4096u, 1u << 20}) {
    SCOPED_TRACE(piece);
    FoundFileStream stream(device, runs);
    EXPECT_EQ(stream.size(), static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(readAll(stream, piece), expected);
  }
  // Seeks back and forth land in the right run.
  FoundFileStream stream(device, runs);
  std::uint8_t byte = 0;
  for (std::int64_t at : {5700, 0, 5000, 8700, 4999}) {
    ASSERT_EQ(stream.seek(at, Utils::RandomAccessStream::seekBegin), at);
    ASSERT_EQ(stream.read(&byte, 1), 1u);
    EXPECT_EQ(byte, expected[static_cast<std::size_t>(at)]) << at;
  }
  EXPECT_EQ(stream.seek(-1, Utils::RandomAccessStream::seekBegin), -1);
  EXPECT_EQ(stream.seek(0, Utils::RandomAccessStream::seekEnd), static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(stream.read(&byte, 1), 0u);
  // Read-only, whatever is asked.
  EXPECT_FALSE(stream.isWritable());
  EXPECT_EQ(stream.write("x", 1), 0u);
  EXPECT_FALSE(stream.setSize(1));
}

TEST(FoundFileStreamTest, UnreadableSectorsAreZerosAndARunPastTheDeviceFails) {
  TestKit::TempDir dir;
  const std::vector<std::uint8_t> image = deviceBytes();
  const std::string path = dir.writeFile("card.img", image);
  // Sector 3 is in the scan's list of unreadable sectors.
  auto device = deviceOver(path, 0, image.size(), [&](std::uint64_t offset, std::uint64_t length) {
    return offset < 4 * 512 && offset + length > 3 * 512;
  });
  FoundFileStream stream(device, {{1024, 3072}});
  const std::vector<std::uint8_t> got = readAll(stream, 4096);
  ASSERT_EQ(got.size(), 3072u);
  std::vector<std::uint8_t> expected(image.begin() + 1024, image.begin() + 4096);
  std::fill(expected.begin() + 512, expected.begin() + 1024, 0);
  EXPECT_EQ(got, expected);

  FoundFileStream past(device, {{image.size() - 100, 200}});
  std::vector<std::uint8_t> buffer(200);
  EXPECT_EQ(past.read(buffer.data(), 200), 0u);
  EXPECT_EQ(past.result(), ErrorCodes::resOutOfBounds);

  // A device whose path names nothing any more.
  auto gone = deviceOver(dir.file("missing.img"), 0, image.size());
  FoundFileStream nothing(gone, {{0, 10}});
  EXPECT_EQ(nothing.read(buffer.data(), 10), 0u);
  EXPECT_EQ(nothing.result(), ErrorCodes::resNotFound);
  EXPECT_NE(nothing.lastError(), 0);
}

TEST(FoundFileStreamTest, TheIdentityTellsTheScannedImageFromAnother) {
  TestKit::TempDir dir;
  std::vector<std::uint8_t> image = deviceBytes(3 << 20);
  const std::string path = dir.writeFile("card.img", image);
  auto device = deviceOver(path, 0, image.size());
  DeviceIdentity scanned;
  ASSERT_EQ(DeviceIdentity::take(*device, scanned), ErrorCodes::resOK);
  EXPECT_FALSE(scanned.empty());
  DeviceIdentity again;
  ASSERT_EQ(DeviceIdentity::take(*device, again), ErrorCodes::resOK);
  EXPECT_EQ(again, scanned);

  const struct {
    const char* FWhat;
    std::size_t FFlip;  // byte changed in place; npos: the same bytes in a new file
  } rows[] = {
      {"first MiB changed", 100},
      {"last MiB changed", (3 << 20) - 1},
      {"another file of the same bytes", std::string::npos},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.FWhat);
    std::vector<std::uint8_t> changed = image;
    if (row.FFlip != std::string::npos) {
      changed[row.FFlip] ^= 0xFF;
      FILE* file = std::fopen(path.c_str(), "r+b");
      ASSERT_NE(file, nullptr);
      std::fseek(file, static_cast<long>(row.FFlip), SEEK_SET);
      std::fputc(changed[row.FFlip], file);
      std::fclose(file);
    } else {
      const std::string other = dir.writeFile("other.img", image);
      ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    }
    DeviceIdentity now;
    ASSERT_EQ(DeviceIdentity::take(*device, now), ErrorCodes::resOK);
    EXPECT_NE(now, scanned);
    dir.writeFile("card.img", image);
    ASSERT_EQ(DeviceIdentity::take(*device, scanned), ErrorCodes::resOK);
  }
  // A shorter image than the range scanned, and none at all.
  dir.writeFile("card.img", std::vector<std::uint8_t>(image.begin(), image.end() - 1));
  DeviceIdentity now;
  EXPECT_EQ(DeviceIdentity::take(*device, now), ErrorCodes::resNotFound);
  ASSERT_EQ(std::remove(path.c_str()), 0);
  EXPECT_EQ(DeviceIdentity::take(*device, now), ErrorCodes::resNotFound);
}

TEST(FoundFileStreamTest, TheFingerprintCoversTheFirstBytesOnly) {
  std::vector<std::uint8_t> bytes = deviceBytes(10000);
  TestKit::TempDir dir;
  const std::string path = dir.writeFile("card.img", bytes);
  auto device = deviceOver(path, 0, bytes.size());
  FoundFileStream whole(device, {{0, bytes.size()}});
  const std::uint64_t first = firstBytesFingerprint(whole);
  EXPECT_EQ(first, fingerprintOf(bytes.data(), fingerprintBytes));
  bytes[fingerprintBytes] ^= 1;  // past the fingerprint
  dir.writeFile("card.img", bytes);
  device->reopen();
  EXPECT_EQ(firstBytesFingerprint(whole), first);
  bytes[0] ^= 1;
  dir.writeFile("card.img", bytes);
  device->reopen();
  EXPECT_NE(firstBytesFingerprint(whole), first);
  FoundFileStream small(device, {{0, 10}});
  EXPECT_EQ(firstBytesFingerprint(small), fingerprintOf(bytes.data(), 10));
}

TEST(FoundFileStreamTest, TheFingerprintIsTheDigestsFirstSixteenDigits) {
  // SHA-256 of "abc" and of no bytes (FIPS 180-2's examples) begin so.
  EXPECT_EQ(fingerprintOf("abc", 3), 0xba7816bf8f01cfeaull);
  EXPECT_EQ(fingerprintOf("", 0), 0xe3b0c44298fc1c14ull);
}

}  // namespace

}  // namespace FoundFileStreamTestFile

}  // namespace VXApp
