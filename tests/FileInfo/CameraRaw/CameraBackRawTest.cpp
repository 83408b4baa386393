#include "BlockIO/MemoryDataView.h"
#include "BlockIO/SubsetDataView.h"
#include "FileInfo/CameraRaw/FileTypeDC2.h"
#include "FileInfo/CameraRaw/FileTypeKodakCommonInfoRAW.h"
#include "FileInfo/CameraRaw/FileTypePhaseOneRawTIF.h"
#include "FileInfo/CameraRaw/FileTypeSinarIA.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace CameraBackRawTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

struct Entry {
  std::uint32_t tag, length, value;
};

// A Phase One file: header, a model text at 64, the directory at 128.
Bytes phaseOne(bool little, std::vector<Entry> entries, std::uint32_t count = ~0u) {
  Bytes b;
  auto u32 = [&b, little](std::size_t at, std::uint32_t v) -> Bytes& { return little ? b.le32(at, v) : b.be32(at, v); };
  if (little)
    b.text(0, "IIIIxwaR");
  else
    b.text(0, "MMMMRawx");
  u32(8, 128);
  u32(128, count == ~0u ? static_cast<std::uint32_t>(entries.size()) : count);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    u32(136 + 16 * i, entries[i].tag);
    u32(140 + 16 * i, 1);
    u32(144 + 16 * i, entries[i].length);
    u32(148 + 16 * i, entries[i].value);
  }
  return b.resize(std::max<std::size_t>(b.size(), 136));
}

// A Sinar IA file with `count` directory entries, the last of them "META".
Bytes sinar(std::uint32_t count, const std::string& camera, std::uint16_t width = 4080, std::uint16_t height = 5440) {
  Bytes b;
  b.text(0, "PWAD").le32(4, count).le32(8, 0xDEADBEEF);
  const std::size_t meta = 12 + 16 * std::size_t{count};
  for (std::uint32_t i = 0; i < count; ++i) {
    b.le32(12 + 16 * i, static_cast<std::uint32_t>(meta)).le32(16 + 16 * i, 96).text(20 + 16 * i, i + 1 == count ? "META" : "RAW0");
  }
  b.text(meta + 20, camera).le16(meta + 84, width).le16(meta + 86, height);
  return b.resize(meta + 96);
}

std::string analyzed(FileTypeHandlerCreate create, const std::vector<std::uint8_t>& bytes) {
  const Analysis a = analyzeBytes(create, bytes);
  if (a.outcome == Outcome::rejected) return "<rejected>";
  if (a.outcome == Outcome::dataAccessError) return "<data access error>";
  return present(a.info);
}

}  // namespace

TEST(CameraBackRawTest, PhaseOneDirectories) {
  Bytes withModel = phaseOne(true, {{0x109, 4, 4128}, {0x10C, 4, 7320}, {0x10D, 4, 5484}, {0x301, 8, 64}});
  withModel.text(64, "P45+").resize(200);
  const std::vector<Entry> h20 = {{0x109, 4, 4128}, {0x10C, 4, 4080}};
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string elements;
  } cases[] = {
      {"LittleEndianWithModel", withModel,
       "FileType=PhaseOneRawTIF; ByteOrder=LSB; DeviceBrand=Phase One; DeviceModel=P45+; Width=7320; Height=5484; "
       "BitsPerPixel=24"},
      {"BigEndianNamedByRawHeight", phaseOne(false, h20),
       "FileType=PhaseOneRawTIF; ByteOrder=MSB; DeviceBrand=Phase One; DeviceModel=H20; Width=4080; BitsPerPixel=24"},
      {"EmptyModelTextWins", phaseOne(true, {{0x109, 4, 4128}, {0x301, 4, 64}}).resize(200),
       "FileType=PhaseOneRawTIF; ByteOrder=LSB; DeviceBrand=Phase One; DeviceModel=; BitsPerPixel=24"},
      {"UnknownRawHeight", phaseOne(true, {{0x109, 4, 1234}}), "FileType=PhaseOneRawTIF; ByteOrder=LSB; BitsPerPixel=24"},
      {"LastEntryWins", phaseOne(true, {{0x10C, 4, 1}, {0x10C, 4, 2}}),
       "FileType=PhaseOneRawTIF; ByteOrder=LSB; Width=2; BitsPerPixel=24"},
      {"LittleNeedsWaR", Bytes(phaseOne(true, h20)).text(4, "Raw "), "<rejected>"},
      {"BigNeedsRaw", Bytes(phaseOne(false, h20)).text(4, "xwaR"), "<rejected>"},
      {"FiveHundredTwelveEntries", phaseOne(true, {}, 512).resize(136 + 512 * 16),
       "FileType=PhaseOneRawTIF; ByteOrder=LSB; BitsPerPixel=24"},
      {"FiveHundredThirteenEntries", phaseOne(true, {}, 513).resize(136 + 513 * 16), "<rejected>"},
      {"DirectoryPastData", Bytes(phaseOne(true, h20)).le32(8, 4096), "<data access error>"},
      // A model whose length runs past the file is read up to the file's end.
      {"ModelLengthPastData", Bytes(phaseOne(true, {{0x301, 0xFFFFFF00, 152}})).text(152, "IQ180"),
       "FileType=PhaseOneRawTIF; ByteOrder=LSB; DeviceBrand=Phase One; DeviceModel=IQ180; BitsPerPixel=24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(analyzed(&FileTypePhaseOneRawTIF::create, c.bytes), c.elements);
  }
}

// The real back's raw data sits inside a TIFF wrapper, from offset 8 on, and
// its offsets count from there.
TEST(CameraBackRawTest, PhaseOneRealBlock) {
  const auto bytes = TestKit::readFileBytes(TestKit::samplePath("PhaseOne.iiq"));
  Utils::MemoryDataView file(bytes);
  Utils::SubsetDataView block(file, 8, bytes.size());
  FileInformation info;
  info.clear();
  std::unique_ptr<FileTypeHandler> handler(FileTypePhaseOneRawTIF::create(block, bytes.size() - 8, info));
  ASSERT_TRUE(handler->analyze());
  EXPECT_EQ(present(info),
            "FileType=PhaseOneRawTIF; ByteOrder=LSB; DeviceBrand=Phase One; "
            "DeviceModel=Credo 40, Factory Firmware: 1.01.4; Width=7320; Height=5484; BitsPerPixel=24");
}

TEST(CameraBackRawTest, SinarDirectories) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string elements;
  } cases[] = {
      {"BrandAndModel", sinar(3, "Sinar 54H"),
       "FileType=IA; ByteOrder=LSB; DeviceBrand=Sinar; DeviceModel=54H; Width=4080; Height=5440; BitsPerPixel=24"},
      {"ModelOnly", sinar(1, "Sinar"), "FileType=IA; ByteOrder=LSB; DeviceModel=Sinar; Width=4080; Height=5440; BitsPerPixel=24"},
      {"FirstBlankSplits", sinar(1, "Sinar Hy6 54"),
       "FileType=IA; ByteOrder=LSB; DeviceBrand=Sinar; DeviceModel=Hy6 54; Width=4080; Height=5440; BitsPerPixel=24"},
      {"NameFillsAll64Bytes", sinar(1, std::string(64, 'S')),
       "FileType=IA; ByteOrder=LSB; DeviceModel=" + std::string(64, 'S') + "; Width=4080; Height=5440; BitsPerPixel=24"},
      {"NoEntries", Bytes().text(0, "PWAD").resize(12), "FileType=IA; ByteOrder=LSB"},
      {"SixtyFourEntries", sinar(64, ""),
       "FileType=IA; ByteOrder=LSB; DeviceModel=; Width=4080; Height=5440; BitsPerPixel=24"},
      {"SixtyFiveEntries", sinar(65, "Sinar 54H"), "<rejected>"},
      {"MetaDataCut", Bytes(sinar(1, "Sinar 54H")).resize(28 + 95), "<data access error>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(analyzed(&FileTypeSinarIA::create, c.bytes), c.elements);
  }
}

TEST(CameraBackRawTest, KodakHeaders) {
  auto dc2 = [](std::uint32_t length) { return Bytes().raw(0, {0x01, 0x20, 0x01, 0x00, 0x00, 0x00}).le32(6, length).le16(28, 0xFFFF).resize(64); };
  const struct {
    const char* name;
    FileTypeHandlerCreate create;
    std::vector<std::uint8_t> bytes;
    std::string elements;
  } cases[] = {
      {"DC20Small", &FileTypeDC2::create, dc2(62464),
       "FileType=DC2; EstimatedFileSize=62464; ByteOrder=LSB; DeviceBrand=Kodak; DeviceModel=DC20; Width=249; "
       "Height=242; BitsPerPixel=4"},
      {"DC20Large", &FileTypeDC2::create, dc2(124928),
       "FileType=DC2; EstimatedFileSize=124928; ByteOrder=LSB; DeviceBrand=Kodak; DeviceModel=DC20; Width=501; "
       "Height=242; BitsPerPixel=8"},
      {"DCS200", &FileTypeDC2::create, dc2(1652736),
       "FileType=DC2; EstimatedFileSize=1652736; ByteOrder=LSB; DeviceBrand=Kodak; DeviceModel=DCS200; Width=1536; "
       "Height=1024; BitsPerPixel=8"},
      {"UnknownLength", &FileTypeDC2::create, dc2(70000), "FileType=DC2; EstimatedFileSize=70000; ByteOrder=LSB"},
      {"NoFFFF", &FileTypeDC2::create, Bytes(dc2(62464)).le16(28, 0xFEFF), "<rejected>"},
      {"DC2Cut", &FileTypeDC2::create, Bytes(dc2(62464)).resize(29), "<data access error>"},
      {"CommonInfo", &FileTypeKodakCommonInfoRAW::create,
       Bytes().text(0, "KodakCommonInfo").le16(88, 3000).le16(90, 2000).resize(92),
       "FileType=KodakCommonInfoRAW; ByteOrder=LSB; DeviceBrand=Kodak; Width=3000; Height=2000; BitsPerPixel=24"},
      {"CommonInfoZeros", &FileTypeKodakCommonInfoRAW::create, Bytes().text(0, "KodakCommonInfX").resize(92),
       "FileType=KodakCommonInfoRAW; ByteOrder=LSB; DeviceBrand=Kodak; Width=0; Height=0; BitsPerPixel=24"},
      {"CommonInfoCut", &FileTypeKodakCommonInfoRAW::create, Bytes().text(0, "KodakCommonInfo").resize(91),
       "<data access error>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(analyzed(c.create, c.bytes), c.elements);
  }
}

// Each reaches its own handler through identification, the last signature
// byte not compared.
TEST(CameraBackRawTest, IdentifiedBySignature) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    EFileType type;
  } files[] = {
      {"PhaseOneIIII", phaseOne(true, {{0x109, 4, 5488}}), ftPhaseOneRawTIF},
      {"PhaseOneMMMx", Bytes(phaseOne(false, {})).u8(3, 'x'), ftPhaseOneRawTIF},
      {"Sinar", sinar(2, "Sinar 75H"), ftIA},
      {"DC2SixthByte", Bytes().raw(0, {0x01, 0x20, 0x0D, 0x00, 0x01, 0x07}).le16(28, 0xFFFF).resize(64), ftDC2},
      {"CommonInfo", Bytes().text(0, "KodakCommonInfo").resize(92), ftKodakCommonInfoRAW},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(getFileInformation(f.bytes.data(), f.bytes.size())->fileType(), f.type);
  }
}

}  // namespace CameraBackRawTestFile
