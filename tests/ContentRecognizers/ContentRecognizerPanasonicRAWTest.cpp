// Panasonic and Leica raws: the TIFF analyzer's RW2 or RAW type and size are
// reported as they are; a file it cannot measure gives no file.
#include "ContentRecognizers/ContentRecognizerPanasonicRAW.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/TiffBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace ContentRecognizerPanasonicRAWTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The size the header of Panasonic.rw2 gives: raw data offset + sensor width
// x height x 8 / 7, the raw data rounded up to 16 KiB. The sample stops after
// 12344 bytes.
constexpr std::uint64_t kRW2Size = 11743266;

// A Panasonic header with raw format version `version` (tag 1), a strip of 700
// bytes at 100 and, when asked, the raw data tags of version 3.
Bytes panasonic(const char* version, bool rawTags) {
  TestKit::TiffBytes t(true, 8, "IIU\0");
  std::vector<TestKit::TiffEntry> entries{
      t.bytesv(1, 7, {std::uint8_t(version[0]), std::uint8_t(version[1]), std::uint8_t(version[2]), std::uint8_t(version[3])})};
  if (rawTags) {
    entries.push_back(t.shorts(2, {140}));
    entries.push_back(t.shorts(3, {200}));
  }
  entries.push_back(t.longv(273, 100));
  entries.push_back(t.longv(279, 700));
  if (rawTags) entries.push_back(t.longv(280, 4096));
  t.ifd(8, entries);
  t.resize(1000);
  return t.data();
}

}  // namespace

TEST(ContentRecognizerPanasonicRAW, RealRW2CompletedToItsSize) {
  // Completed with random bytes (the image's own) behind the sample's end.
  TestKit::ImageBuilder image(12u << 20);
  image.placeSample(8192, "Panasonic.rw2");
  Utils::MemoryDataView view = image.view();
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerPanasonicRAW::create, view, 8192);
  ASSERT_EQ(outcome.files.size(), 1u);
  EXPECT_EQ(outcome.files[0].contentType, "Panasonic/Leica Raw");
  EXPECT_EQ(outcome.files[0].fileType, FileInf::ftRW2);
  EXPECT_EQ(outcome.files[0].extents, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{8192, 8192 + kRW2Size}}));
  // Its structure and JPEG preview end where the raw data begins (tag 280):
  // the rest is sized from the sensor's dimensions alone.
  EXPECT_EQ(outcome.verified, std::vector<std::uint64_t>{12322});
}

TEST(ContentRecognizerPanasonicRAW, BothTypesOrNoFile) {
  struct Case {
    const char* name;
    Bytes bytes;
    FileInf::EFileType type;  // ftNotSet: no file
    std::uint64_t size;
    std::uint64_t verified = ContentRecognizer::verifiedAll;
  };
  const Case cases[] = {
      // Version 2 with no layout tag: the end of the TIFF data, rounded up to 512.
      {"Version2IsRAW", panasonic("0210", false), FileInf::ftLeicaPanasonicRAW, 1024},
      // 4096 + 140 x 200 x 8 / 7 rounded up to 16 KiB; the raw data from 4096
      // is only claimed.
      {"Version3IsRW2", panasonic("0310", true), FileInf::ftRW2, 4096 + 2 * 16384, 4096},
      {"Version3WithoutRawTags", panasonic("0310", false), FileInf::ftNotSet, 0},
      {"NoTiffStructure", Bytes{'I', 'I', 'U', 0, 0xFF, 0xFF, 0xFF, 0x0F}, FileInf::ftNotSet, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = c.bytes;
    bytes.resize(64 * 1024);
    Utils::MemoryDataView view(bytes);
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerPanasonicRAW::create, view);
    EXPECT_FALSE(outcome.dataAccessError);
    if (c.type == FileInf::ftNotSet) {
      EXPECT_FALSE(outcome.claimed());
    } else {
      ASSERT_EQ(outcome.files.size(), 1u);
      EXPECT_EQ(outcome.files[0].fileType, c.type);
      EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
      EXPECT_EQ(outcome.verified, std::vector<std::uint64_t>{c.verified});
    }
  }
}

}  // namespace ContentRecognizerPanasonicRAWTestFile
