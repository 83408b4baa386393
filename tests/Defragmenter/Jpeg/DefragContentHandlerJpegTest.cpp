// The JPEG format inside the reassembly manager: where a JPEG may start, and
// the files the manager delivers from the analyzer's layouts.

#include "Defragmenter/Jpeg/DefragContentHandlerJpeg.h"

#include "BlockIO/ExtentList.h"
#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/DefragManager.h"
#include "Defragmenter/Jpeg/DefragContentAnalyzerJpeg.h"
#include "Defragmenter/Jpeg/JpegAssemblyKit.h"
#include "TestKit/FaultyDataView.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

namespace ContentRecognition::Jpeg {

namespace DefragContentHandlerJpegTestFile {
namespace {

using namespace JpegTest;

constexpr std::uint64_t kNone = ~std::uint64_t{0};
constexpr std::size_t kUnit = 16384;

void put(Bytes& image, std::size_t at, const Bytes& bytes) {
  if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}

// On the 4 KiB grid, or on a finer region's own unit (a card of 1 KiB
// clusters); a region's position off its own grid holds no header.
TEST(DefragContentHandlerJpegTest, HeadersCountOnlyAtTheStartOfTheirRegionsUnits) {
  using Regions = std::vector<ReassemblyUnits::Region>;
  struct Case {
    const char* FName;
    std::vector<std::size_t> FPatterns;
    std::uint64_t FExpected;
    Regions FRegions;
  };
  const Case cases[] = {
      {"unaligned before aligned", {4097, 8192}, 8192, {}},
      {"unaligned only", {1, 4095, 4097, 12000}, kNone, {}},
      {"at zero", {0, 8192}, 0, {}},
      {"on a 1 KiB region's grid", {3072, 8192}, 3072, {{0, 8192, 1024}}},
      {"off the 4 KiB grid behind the 1 KiB region", {9216, 12288}, 12288, {{0, 8192, 1024}}},
      {"off a 2 KiB region's grid, a 1 KiB one beside it", {1024, 5120}, 5120, {{0, 4096, 2048}, {4096, 8192, 1024}}},
      {"a coarse region keeps 4 KiB", {4096, 8192}, 4096, {{0, 16384, 65536}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    Bytes image(16384, 0);
    for (const std::size_t at : c.FPatterns) put(image, at, {0xFF, 0xD8, 0xFF});
    Utils::MemoryDataView view(image);
    DefragManager manager(view, {jpegHandlerFactory()}, DefragBlockSize());
    ReassemblyUnits units;
    for (const ReassemblyUnits::Region& region : c.FRegions) units.add(region.Begin, region.End, region.Unit);
    if (!c.FRegions.empty()) manager.setRegionUnits(units);
    DefragContentHandlerJpeg handler(manager);
    EXPECT_EQ(handler.findNextHeader(view, 0, 16384), c.FExpected);
  }
}

struct Delivered {
  FileInf::EFileType FType;
  Bytes FBytes;
};

std::vector<Delivered> runManager(Utils::DataView& view, const Bytes& image) {
  DefragManager manager(view, {jpegHandlerFactory()}, DefragBlockSize());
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

// A JFIF file (plasma), interrupted by text, at a 4 KiB boundary after other
// data; a whole cjpeg file after it; a file cut short at the end. The
// manager delivers the first two byte-exact, as Exif JPEG, and nothing of
// the third.
TEST(DefragContentHandlerJpegTest, ManagerDeliversRebuiltFiles) {
  const Bytes plasma = fixture("defrag/plasma.jpg");
  const Bytes gradient = fixture("defrag/gradient.jpg");
  Bytes image = plainBytes(3 * 4096);
  const std::size_t first = image.size();
  put(image, first, inserted(plasma, 2 * kUnit, block(fixture("defrag/changelog-head.txt"), 0, kUnit)));
  const std::size_t second = (image.size() + 4095) / 4096 * 4096;
  put(image, second, gradient);
  const std::size_t third = (image.size() + 4095) / 4096 * 4096;
  put(image, third, Bytes(gradient.begin(), gradient.begin() + 20000));

  QuietLog quiet;
  Utils::MemoryDataView view(image);
  const std::vector<Delivered> files = runManager(view, image);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].FType, FileInf::ftExifJPEG);
  EXPECT_TRUE(files[0].FBytes == plasma);
  EXPECT_EQ(files[1].FType, FileInf::ftExifJPEG);
  EXPECT_TRUE(files[1].FBytes == gradient);
}

// A read the device refuses ends the analysis with 2; the scan goes on.
TEST(DefragContentHandlerJpegTest, ReadErrorEndsTheAnalysisOnly) {
  const Bytes plasma = fixture("defrag/plasma.jpg");
  Bytes image = plasma;
  image.resize(4 * kUnit * 2, 0);
  TestKit::FaultyDataView view(image);
  view.failRange(kUnit, kUnit + 1);
  DefragContentAnalyzerJpeg analyzer(view, 0, DefragContentHandlerJpeg::kMaxGapLength, DefragBlockSize());
  TestKit::LogCapture capture;
  EXPECT_EQ(analyzer.assembleFile(), 2);
  EXPECT_EQ(countLines(capture, "Exception during analysis"), 1u);
  EXPECT_EQ(analyzer.layout().sectionCount(), 0u);
}

}  // namespace
}  // namespace DefragContentHandlerJpegTestFile

}  // namespace ContentRecognition::Jpeg
