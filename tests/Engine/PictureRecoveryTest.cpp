// Camera pictures and raws recovered through the whole engine: a FAT32
// volume image file (mkfs.vfat, mcopy, mdel) scanned as an image-file device,
// read through the cache and written by the writer thread. Every picture,
// deleted or not, must come back byte for byte with its file type.
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Support/RecordingHandler.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/JpegBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace PictureRecoveryTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes sample(const char* name) { return TestKit::readFileBytes(TestKit::samplePath(name)); }

// A camera JPEG turned into one picture of a multi-picture file.
Bytes withMPFSegment(const Bytes& jpeg) {
  return TestKit::JpegBytes::insert(jpeg, TestKit::JpegBytes::endOfApplicationSegments(jpeg),
                                    TestKit::JpegBytes().mpf().bytes());
}

}  // namespace

TEST(PictureRecovery, PicturesOfAFat32ImageFileComeBackWhole) {
  struct Picture {
    const char* name;
    Bytes bytes;
    FileInf::EFileType type;
    std::size_t recoveredSize;  // 0: all of it
    bool deleted;
  };
  Bytes mpo = withMPFSegment(sample("Olympus2.jpg"));
  const Bytes second = withMPFSegment(sample("Sony.jpg"));
  mpo.insert(mpo.end(), second.begin(), second.end());
  const std::vector<Picture> pictures = {
      {"A.JPG", sample("Canon1DmkIII.jpg"), FileInf::ftExifJPEG, 0, false},
      {"B.JPG", sample("Google.jpg"), FileInf::ftExifJPEG, 0, true},
      {"C.JPG", sample("IPTC.jpg"), FileInf::ftJFIFJPEG, 0, true},
      {"D.JPG", sample("ExtendedXMP.jpg"), FileInf::ftGenericJPEG, 0, false},
      {"E.MPO", mpo, FileInf::ftMPO, 0, true},
      {"F.DNG", sample("DNG.dng"), FileInf::ftDNG, 0, true},
      {"G.NEF", sample("Nikon.nef"), FileInf::ftNEF, 0, false},
      // 18 bytes of text behind the raw belong to no structure.
      {"H.CR2", sample("CanonRaw.cr2"), FileInf::ftCR2, 8706, true},
      {"I.TIF", sample("GeoTiff.tif"), FileInf::ftTIFF, 0, false},
  };
  TestKit::FatImage volume;
  for (const Picture& p : pictures) ASSERT_TRUE(volume.add(p.name, p.bytes));
  for (const Picture& p : pictures) {
    if (p.deleted) {
      ASSERT_TRUE(volume.remove(p.name));
    }
  }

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
    const Bytes expected = p.recoveredSize == 0 ? p.bytes : Bytes(p.bytes.begin(), p.bytes.begin() + p.recoveredSize);
    const auto match = std::find_if(recovered.begin(), recovered.end(),
                                    [&](const EngineTest::RecoveredFile& f) { return f.FBytes == expected; });
    ASSERT_NE(match, recovered.end()) << "not recovered";
    EXPECT_EQ(match->FType, p.type);
    EXPECT_EQ(match->FSize, expected.size());
  }
}

}  // namespace PictureRecoveryTestFile
