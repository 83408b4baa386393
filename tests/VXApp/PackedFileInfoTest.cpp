#include "VXApp/PackedFileInfo.h"

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "TestKit/Fixtures.h"

namespace PackedFileInfoTestFile {

namespace {

using FileInf::EFileInfoElement;
using FileInf::FileInformation;

// The same record: type, every presence flag and every display text.
void expectSameRecord(const FileInformation& expected, const FileInformation& actual) {
  EXPECT_EQ(actual.fileType(), expected.fileType());
  for (std::uint32_t e = 0; e < 48; ++e) {
    const auto element = static_cast<EFileInfoElement>(e);
    EXPECT_EQ(actual.hasElement(element), expected.hasElement(element)) << FileInformation::elementName(element);
    EXPECT_EQ(actual.elementValueText(element), expected.elementValueText(element))
        << FileInformation::elementName(element);
  }
}

TEST(PackedFileInfoTest, KeepsEveryRecordOfTheSamples) {
  const std::filesystem::path folder = std::filesystem::path(TestKit::samplePath("Canon.jpg")).parent_path();
  std::size_t read = 0;
  std::size_t withPhotoFacts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.file_size() > (64u << 20)) continue;
    const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(entry.path().string());
    const std::unique_ptr<FileInformation> info = FileInf::getFileInformation(bytes.data(), bytes.size());
    if (info == nullptr) continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++read;
    if (info->hasElement(FileInf::fieDeviceModel) && info->hasElement(FileInf::fieWidth)) ++withPhotoFacts;
    const VXApp::PackedFileInfo packed(*info);
    EXPECT_EQ(packed.fileType(), info->fileType());
    expectSameRecord(*info, packed.unpack());
    // A camera photo's record is a small block, not a record of ~200 bytes.
    if (info->fileType() != FileInf::ftUnknown) {
      EXPECT_LT(packed.block().size(), 200u);
    }
  }
  EXPECT_GT(read, 100u) << "the samples were read";
  EXPECT_GT(withPhotoFacts, 10u) << "cameras' photos among them";
}

TEST(PackedFileInfoTest, KeepsExtremeValuesAndAbsentFlags) {
  FileInformation info;
  info.setFileType(FileInf::ftExifJPEG);
  info.setFileSize(std::numeric_limits<std::uint64_t>::max());
  info.setMisc1(std::string("with\0zero", 9));
  info.setEstimatedFileSize(1);
  info.setEncrypted(true);
  info.setByteOrder(static_cast<FileInf::EByteOrder>(77));
  info.setDeviceBrand("Canon");
  info.setDeviceModel(std::string(300, 'm'));
  info.setOriginalFileName("IMG_0001.JPG");
  info.setTimeStamp("2008:05:30 15:56:01");
  info.setAuthor("a");
  info.setTitle("t");
  info.setCopyright("c");
  info.setDescription("d");
  info.setArtist("\xC3\xA9t\xC3\xA9");
  info.setAlbum("al");
  info.setGenre("g");
  info.setTrackNumber(std::numeric_limits<int>::min());
  info.setWidth(std::numeric_limits<unsigned>::max());
  info.setHeight(3000);
  info.setBitsPerPixel(24);
  info.setHorizontalPixelsPerMeter(2835);
  info.setVerticalPixelsPerMeter(2835);
  info.setISOSpeedRatings(100);
  info.setExposureTime({1, 0});
  info.setFNumber(-2.8f);
  info.setDuration(0.5f);
  info.setBitRate(128000);
  info.setVideoChannels(1);
  info.setVideoBitRate(5000000);
  info.setVideoFramesPerSecond(29.97f);
  info.setAudioChannels(2);
  info.setAudioBitRate(192000);
  info.setAudioFrequency(48000);
  info.setCompressedSize(10);
  info.setUncompressedSize(20);
  info.setFileCount(3);
  info.setDirectoryCount(4);
  expectSameRecord(info, VXApp::PackedFileInfo(info).unpack());

  // Made absent after it was set: stays absent, with its derived element.
  info.setElementPresent(FileInf::fieHeight, false);
  info.setElementPresent(FileInf::fieResolution, false);
  info.setElementPresent(FileInf::fieTrackNumber, false);
  expectSameRecord(info, VXApp::PackedFileInfo(info).unpack());
  info.setTrackNumber(-7);
  expectSameRecord(info, VXApp::PackedFileInfo(info).unpack());
}

TEST(PackedFileInfoTest, AClearedRecordKeepsNoBlock) {
  FileInformation info;
  info.setWidth(640);
  info.clear();
  const VXApp::PackedFileInfo packed(info);
  EXPECT_EQ(packed.block().size(), 0u);
  expectSameRecord(FileInformation(), packed.unpack());
  EXPECT_EQ(VXApp::PackedFileInfo().fileType(), FileInf::ftUnknown);
  FileInformation typed;
  typed.setFileType(FileInf::ftMP3);
  EXPECT_GT(VXApp::PackedFileInfo(typed).block().size(), 0u);
  EXPECT_EQ(VXApp::PackedFileInfo(typed).fileType(), FileInf::ftMP3);
}

}  // namespace

}  // namespace PackedFileInfoTestFile
