// The QuickTime format inside the reassembly manager: where a movie may
// start, the nearest-pattern search of the strategies, and the movies the
// manager delivers from the analyzer's layouts.

#include "Defragmenter/QuickTime/DefragContentHandlerQuickTime.h"

#include "BlockIO/ExtentList.h"
#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/DefragBlockSize.h"
#include "Defragmenter/DefragManager.h"
#include "Defragmenter/Jpeg/DefragContentHandlerJpeg.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"
#include "Defragmenter/QuickTime/PatternSearch.h"
#include "Defragmenter/QuickTime/SampleAnalysisKit.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ContentRecognition::QuickTime {

namespace DefragContentHandlerQuickTimeTestFile {
namespace {

using namespace QuickTimeTest;

constexpr std::uint64_t kNone = ~std::uint64_t{0};
constexpr std::uint64_t kMiB4 = 0x400000;

void put(Bytes& image, std::uint64_t at, const std::string& text) {
  if (image.size() < at + text.size()) image.resize(at + text.size(), 0);
  std::copy(text.begin(), text.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}

void put(Bytes& image, std::uint64_t at, const Bytes& bytes) {
  if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}

Bytes noise(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(count);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

TEST(DefragContentHandlerQuickTimeTest, HeadersAreMdatFtypOrMoovAtUnitStarts) {
  struct Case {
    const char* FName;
    std::uint64_t FSize;
    std::vector<std::pair<std::uint64_t, std::string>> FTypes;  // where the four type characters lie
    std::uint64_t FBegin;
    std::uint64_t FEnd;
    std::uint64_t FExpected;
  };
  const Case cases[] = {
      {"MdatAtAUnit", 16384, {{8196, "mdat"}}, 0, 16384, 8192},
      {"UnalignedSkipped", 16384, {{100, "ftyp"}, {4100, "moov"}}, 0, 16384, 4096},
      {"AtBegin", 16384, {{4100, "ftyp"}}, 4096, 16384, 4096},
      {"NearerOfTwoTypes", 0x1100000, {{0x1000004, "moov"}, {0x2004, "mdat"}}, 0, 0x1100000, 0x2000},
      {"InALaterWindow", 0x900000, {{0x800004, "ftyp"}}, 0, 0x900000, 0x800000},
      {"AtAWindowsEnd", 0x500000, {{kMiB4 + 4, "moov"}}, 0, 0x500000, kMiB4},
      {"OtherTypesNoHeaders", 16384, {{4100, "free"}, {8196, "wide"}, {12292, "pnot"}}, 0, 16384, kNone},
      {"BeginNotBelowEnd", 16384, {{4100, "ftyp"}}, 8192, 8192, kNone},
      // The view ends less than 4 bytes past end: the range is not extended.
      {"TypePastEnd", 8194, {{8190, "mdat"}}, 0, 8192, kNone},
      {"TypeWithinExtension", 16384, {{8196, "mdat"}}, 0, 8193, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    Bytes image(c.FSize, 0);
    for (const auto& [at, type] : c.FTypes) put(image, at, type);
    if (image.size() > c.FSize) image.resize(c.FSize);
    Utils::MemoryDataView view(image);
    DefragManager manager(view, {quickTimeHandlerFactory()}, DefragBlockSize());
    DefragContentHandlerQuickTime handler(manager);
    EXPECT_EQ(handler.findNextHeader(view, c.FBegin, c.FEnd), c.FExpected);
  }
}

TEST(DefragContentHandlerQuickTimeTest, AnalyzersCarryTheHandlersSettings) {
  Bytes image(8192, 0);
  Utils::MemoryDataView view(image);
  DefragManager manager(view, {quickTimeHandlerFactory()}, DefragBlockSize(4096));
  DefragContentHandlerQuickTime handler(manager);
  handler.setMaxGapLength(quickTimeHandlerFactory().maxGapLength);
  for (const bool verbose : {false, true}) {
    handler.setVerboseDebug(verbose);
    const auto analyzer = handler.createAnalyzer(4096);
    ASSERT_NE(analyzer, nullptr);
    EXPECT_EQ(analyzer->verboseDebug(), verbose);
    EXPECT_EQ(analyzer->maxGapLength(), 0x40000000u);
    EXPECT_EQ(analyzer->defragBlockSize().bytes(), 4096u);
    EXPECT_EQ(analyzer->absoluteOffset(0), 4096u);
  }
}

TEST(DefragContentHandlerQuickTimeTest, NearestPatternWindowByWindow) {
  struct Case {
    const char* FName;
    std::vector<std::pair<std::uint64_t, std::string>> FTypes;
    std::uint64_t FBegin;
    std::uint64_t FEnd;
    std::uint64_t FExpected;
  };
  const Case cases[] = {
      {"EmptyRange", {{10, "moov"}}, 10, 10, kNone},
      {"NearerWinsWhateverTheOrder", {{5000, "moov"}, {3000, "ftyp"}}, 0, 0x900000, 3000},
      {"FirstWindowBeforeSecond", {{kMiB4 + 8, "moov"}, {kMiB4 + 2, "ftyp"}}, 0, 0x900000, kMiB4 + 2},
      {"LaterWindow", {{0x800010, "ftyp"}}, 0, 0x900000, 0x800010},
      // Beginning one byte before a window's end and reaching past it.
      {"AcrossAWindowsEnd", {{kMiB4 + 3, "moov"}}, 0, 0x900000, kMiB4 + 3},
      {"NotBeforeBegin", {{100, "moov"}}, 101, 0x900000, kNone},
      {"WholeInsideEnd", {{100, "moov"}}, 0, 103, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    Bytes image(0x900000, 0);
    for (const auto& [at, type] : c.FTypes) put(image, at, type);
    Utils::MemoryDataView view(image);
    EXPECT_EQ(findNextPattern(view, {"moov", "ftyp"}, c.FBegin, c.FEnd), c.FExpected);
  }
}

struct Delivered {
  FileInf::EFileType FType;
  Bytes FBytes;
};

std::vector<Delivered> runManager(const Bytes& image) {
  Utils::MemoryDataView view(image);
  DefragManager manager(view, {quickTimeHandlerFactory(), Jpeg::jpegHandlerFactory()}, DefragBlockSize(16384));
  manager.scanUntil(image.size());
  manager.finalize();
  std::vector<Delivered> out;
  while (manager.hasRecognizedFiles()) {
    const RecognizedFile file = manager.popRecognizedFile();
    Bytes bytes;
    for (const Utils::Extent& e : file.extents)
      bytes.insert(bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(e.begin()),
                   image.begin() + static_cast<std::ptrdiff_t>(e.end()));
    out.push_back({file.fileType, bytes});
  }
  return out;
}

// Through the manager: a movie broken by foreign data, a Motion-JPEG movie
// whose frames lie on unit starts, and a movie that ends where the device
// ends each come back once, byte for byte; no frame of the Motion-JPEG
// movie comes back as a picture of its own.
TEST(DefragContentHandlerQuickTimeTest, ManagerDeliversRebuiltMovies) {
  ScopedLogLevel quiet(Log::llError + 1);
  const Bytes broken = movieBytes("gaps-avc.mp4");
  const Bytes mjpeg = movieBytes("gaps-mjpeg.mov");
  const Bytes last = movieBytes("mp4-plain.mp4");

  Bytes image = noise(65536, 1);
  put(image, image.size(), Bytes(broken.begin(), broken.begin() + 16384));
  put(image, image.size(), noise(16384, 2));
  put(image, image.size(), Bytes(broken.begin() + 16384, broken.end()));
  put(image, (image.size() + 65535) / 65536 * 65536, mjpeg);
  put(image, (image.size() + 65535) / 65536 * 65536, last);

  const std::vector<Delivered> files = runManager(image);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].FType, FileInf::ftMP4);
  EXPECT_TRUE(files[0].FBytes == broken);
  EXPECT_EQ(files[1].FType, FileInf::ftMOV);
  EXPECT_TRUE(files[1].FBytes == mjpeg);
  EXPECT_EQ(files[2].FType, FileInf::ftMP4);
  EXPECT_TRUE(files[2].FBytes == last);
}

}  // namespace
}  // namespace DefragContentHandlerQuickTimeTestFile

}  // namespace ContentRecognition::QuickTime
