#include "Engine/TypeFamily.h"

#include <gtest/gtest.h>

namespace TypeFamilyTestFile {

namespace {

TEST(TypeFamilyTest, NamesAndContentTypesMeetInOneFamily) {
  struct Case {
    const char* FName;
    VX::EFileType FType;
    bool FSame;
  } cases[] = {
      {"IMG_0001.JPG", FileInf::ftExifJPEG, true},
      {"scan.jpeg", FileInf::ftJFIFJPEG, true},
      {"MVI_0001.THM", FileInf::ftExifJPEG, true},
      {"MVI_0001.MP4", FileInf::ftMOV, true},
      {"clip.3gp", FileInf::ftMP4, true},
      {"DSC_0001.NEF", FileInf::ftTIFF, true},
      {"scan.tiff", FileInf::ftTIFF, true},
      {"MOV001.MPG", FileInf::ftMPEG2, true},
      {"letter.doc", FileInf::ftOLEStream, true},
      {"report.docx", FileInf::ftZIP, true},
      {"IMG_0001.HEIC", FileInf::ftHEIC, true},
      {"IMG_0001.HIF", FileInf::ftHEIC, true},
      {"photo.avif", FileInf::ftAVIF, true},
      {"clip.webm", FileInf::ftMKV, true},
      {"clip.mkv", FileInf::ftWEBM, true},
      // A picture is no movie: choosing only one of them leaves the other's names out.
      {"IMG_0001.HEIC", FileInf::ftMOV, false},
      {"clip.mov", FileInf::ftHEIC, false},
      {"IMG_0001.JPG", FileInf::ftMOV, false},
      {"song.mp3", FileInf::ftWAV, false},
      {"README", FileInf::ftPNG, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    const std::string family = VX::typeFamily(VX::nameExtension(c.FName));
    EXPECT_EQ(family == VX::fileTypeFamily(c.FType), c.FSame) << family << " / " << VX::fileTypeFamily(c.FType);
  }
}

TEST(TypeFamilyTest, ExtensionsOfNames) {
  EXPECT_EQ(VX::nameExtension("IMG_0001.JPG"), "jpg");
  EXPECT_EQ(VX::nameExtension("archive.tar.GZ"), "gz");
  EXPECT_EQ(VX::nameExtension("README"), "");
  EXPECT_EQ(VX::nameExtension(".profile"), "");
  EXPECT_EQ(VX::nameExtension("name."), "");
  EXPECT_EQ(VX::typeFamily(""), "");
  EXPECT_EQ(VX::typeFamily("xyz"), "xyz");
}

}  // namespace

}  // namespace TypeFamilyTestFile
