// Pictures of a FAT32 volume whose free space was never written, recovered
// through the whole engine (image-file device, read cache, writer thread): the
// data area reads FF as erased flash does, or zeros as a wiped disk does. The
// scan passes over zero runs at once and meets the one-byte FF signatures of
// the MPEG audio types at every sector of FF, where a JPEG's walk must not
// take the FF behind its end as fill bytes before the next file's SOI;
// either way every picture, deleted or not, must come back byte for byte
// with its file type.
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Support/RecordingHandler.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace NeverWrittenScanTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct FillCase {
  const char* FName;
  std::uint8_t FFill;
};

class NeverWrittenScanTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(NeverWrittenScanTest, WritesEveryPictureWhole) {
  struct Picture {
    const char* name;
    const char* sample;
    FileInf::EFileType type;
    std::size_t recoveredSize;  // 0: all of it
    bool deleted;
  };
  const std::vector<Picture> pictures = {
      {"A.JPG", "Canon1DmkIII.jpg", FileInf::ftExifJPEG, 0, false},
      {"B.JPG", "Google.jpg", FileInf::ftExifJPEG, 0, true},
      {"C.JPG", "IPTC.jpg", FileInf::ftJFIFJPEG, 0, false},
      {"D.JPG", "Sony.jpg", FileInf::ftExifJPEG, 0, true},
      {"E.DNG", "DNG.dng", FileInf::ftDNG, 0, false},
      {"F.NEF", "Nikon.nef", FileInf::ftNEF, 0, true},
      // 18 bytes of text behind the raw belong to no structure.
      {"G.CR2", "CanonRaw.cr2", FileInf::ftCR2, 8706, false},
      {"H.TIF", "GeoTiff.tif", FileInf::ftTIFF, 0, true},
      {"I.JPG", "Nikon.jpg", FileInf::ftExifJPEG, 0, false},
  };
  // The files fill a few hundred KiB; the rest of the 39 MiB was never written.
  TestKit::FatImage volume(40000, 1, GetParam().FFill);
  for (const Picture& p : pictures) ASSERT_TRUE(volume.add(p.name, TestKit::readFileBytes(TestKit::samplePath(p.sample))));
  for (const Picture& p : pictures) {
    if (p.deleted) {
      ASSERT_TRUE(volume.remove(p.name));
    }
  }
  const Bytes image = volume.bytes();
  ASSERT_GT(std::count(image.begin(), image.end(), GetParam().FFill), static_cast<std::ptrdiff_t>(image.size() / 2));

  VX::Korvex engine;
  ASSERT_EQ(engine.addVirtualDevice(volume.path().c_str(), 512, 0, 0), ErrorCodes::resOK);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  VX::Device* device = engine.findVirtualDevice(volume.path().c_str());
  ASSERT_NE(device, nullptr);
  EngineTest::RecordingHandler handler;
  engine.setEventHandler(&handler);
  ASSERT_EQ(engine.scan(device), ErrorCodes::resOK);
  EXPECT_TRUE(handler.violations().empty());

  const std::vector<EngineTest::RecoveredFile> recovered = handler.completed();
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    Bytes expected = TestKit::readFileBytes(TestKit::samplePath(p.sample));
    if (p.recoveredSize != 0) expected.resize(p.recoveredSize);
    const auto match = std::find_if(recovered.begin(), recovered.end(),
                                    [&](const EngineTest::RecoveredFile& f) { return f.FBytes == expected; });
    ASSERT_NE(match, recovered.end()) << "not recovered whole";
    EXPECT_EQ(match->FType, p.type);
    EXPECT_EQ(match->FSize, expected.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Fills, NeverWrittenScanTest,
                         ::testing::Values(FillCase{"ErasedFlash", 0xFF}, FillCase{"Zeros", 0x00}),
                         [](const auto& i) { return std::string(i.param.FName); });

}  // namespace

}  // namespace NeverWrittenScanTestFile
