// Truncated and bit-flipped variants of real files (or, for formats without
// one, of a small built file) for every picture and camera-raw handler: none
// may crash, hang, read out of bounds (the sanitizer build checks that) or
// throw anything but Utils::DataAccessError.

#include "FileInfo/CameraRaw/FileTypeCanonCRW.h"
#include "FileInfo/CameraRaw/FileTypeDC2.h"
#include "FileInfo/CameraRaw/FileTypeFoveonX3F.h"
#include "FileInfo/CameraRaw/FileTypeFujiRAF.h"
#include "FileInfo/CameraRaw/FileTypeKodakCommonInfoRAW.h"
#include "FileInfo/CameraRaw/FileTypeMinoltaMRW.h"
#include "FileInfo/CameraRaw/FileTypeNikonNDF.h"
#include "FileInfo/CameraRaw/FileTypePhaseOneRawTIF.h"
#include "FileInfo/CameraRaw/FileTypeSinarIA.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Pictures/FileTypeBitmap.h"
#include "FileInfo/Pictures/FileTypeGIF.h"
#include "FileInfo/Pictures/FileTypeICO.h"
#include "FileInfo/Pictures/FileTypePCX.h"
#include "FileInfo/Pictures/FileTypePNG.h"
#include "FileInfo/Pictures/FileTypePSP.h"
#include "FileInfo/Pictures/FileTypePhotoshop.h"
#include "FileInfo/Pictures/FileTypeQTK.h"
#include "FileInfo/Pictures/FileTypeWMF.h"
#include "Foundation/Log.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TiffBytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace HandlerDamageTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

using Data = std::vector<std::uint8_t>;

struct DamagedCase {
  const char* name;
  FileTypeHandlerCreate create;
  std::function<Data()> file;
  std::uint32_t blockSize = 1;
};

std::function<Data()> sample(const char* name, std::size_t skip = 0) {
  return [name, skip] {
    Data bytes = TestKit::readFileBytes(TestKit::samplePath(name));
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(skip, bytes.size())));
    return bytes;
  };
}

std::function<Data()> fixture(const char* name) {
  return [name] { return TestKit::readFileBytes(TestKit::fixturePath(name)); };
}

Data builtNDF() {
  TestKit::TiffBytes tiff(true);
  tiff.ifd(8, {tiff.longv(0x0100, 3008), tiff.longv(0x0101, 2000), tiff.ascii(0x010F, "NIKON CORPORATION", 64)});
  Bytes b;
  b.text(0, "NDF").be16(4, static_cast<std::uint16_t>(8 + tiff.size())).text(6, "Exif");
  Data out = b.resize(12).vec();
  out.insert(out.end(), tiff.data().begin(), tiff.data().end());
  const Data stream = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11,
                       0x01, 0x03, 0x11, 0x01, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11,
                       0x00, 0x3F, 0x00, 0x12, 0x34, 0xFF, 0xD9};
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

Data builtSinar() {
  Bytes b;
  b.text(0, "PWAD").le32(4, 2).le32(12, 44).le32(16, 96).text(20, "RAW0").le32(28, 44).le32(32, 96).text(36, "META");
  return b.text(44 + 20, "Sinar 54H").le16(44 + 84, 4080).le16(44 + 86, 5440).resize(44 + 96).vec();
}

const DamagedCase cases[] = {
    {"Bitmap", &FileTypeBitmap::create, sample("BMP.bmp")},
    {"BitmapCore", &FileTypeBitmap::create, fixture("pictures/core12.bmp")},
    {"PCX", &FileTypePCX::create, sample("PCX.pcx")},
    {"PNG", &FileTypePNG::create, sample("PNG.png")},
    {"GIF", &FileTypeGIF::create, sample("GIF.gif")},
    {"Icon", &FileTypeICO::create, fixture("pictures/two-images.ico")},
    {"Cursor", &FileTypeICO::create, fixture("pictures/pointer.cur")},
    {"PaintShopPro", &FileTypePSP::create, sample("PSP.psp")},
    {"Photoshop", &FileTypePhotoshop::create, sample("Photoshop.psd")},
    {"PhotoshopRunLength", &FileTypePhotoshop::create, fixture("pictures/rle.psd")},
    {"QuickTake", &FileTypeQTK::create, [] { return Bytes(600).text(0, "qktk").be32(8, 100).be32(108, 50).be16(544, 480).be16(546, 640).vec(); }},
    {"EnhancedMetafile", &FileTypeWMF::create, [] { return Bytes(88).le32(0, 1).le32(16, 100).le32(20, 50).le32(40, 0x464D4520).le32(48, 88).vec(); }},
    {"PlaceableMetafile", &FileTypeWMF::create, [] { return Bytes(40).raw(0, {0xD7, 0xCD, 0xC6, 0x9A}).le16(10, 200).le16(12, 100).le16(14, 100).le32(28, 9).vec(); }},
    {"CanonCRW", &FileTypeCanonCRW::create, sample("CanonRaw.crw")},
    {"MinoltaMRW", &FileTypeMinoltaMRW::create, sample("Minolta.mrw")},
    {"FujiRAF", &FileTypeFujiRAF::create, sample("FujiFilm.raf")},
    {"NikonNDF", &FileTypeNikonNDF::create, &builtNDF},
    {"PhaseOne", &FileTypePhaseOneRawTIF::create, sample("PhaseOne.iiq", 8)},
    {"SinarIA", &FileTypeSinarIA::create, &builtSinar},
    {"KodakDC2", &FileTypeDC2::create, [] { return Bytes(64).raw(0, {0x01, 0x20, 0x01, 0, 0, 0}).le32(6, 62464).le16(28, 0xFFFF).vec(); }},
    {"KodakCommonInfo", &FileTypeKodakCommonInfoRAW::create, [] { return Bytes(92).text(0, "KodakCommonInfo").le16(88, 3000).vec(); }},
    {"FoveonSD10", &FileTypeFoveonX3F::create, sample("Sigma.x3f"), 512},
    {"FoveonDP2", &FileTypeFoveonX3F::create, sample("SigmaDP2.x3f"), 512},
};

class DamagedHandlerFiles : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedHandlerFiles, NeverFailBadly) {
  const DamagedCase& c = GetParam();
  // Quiet while thousands of damaged variants are logged about.
  const int savedLevel = Log::globalLevel;
  Log::globalLevel = Log::llError + 1;
  struct Restore {
    int level;
    ~Restore() { Log::globalLevel = level; }
  } restore{savedLevel};

  const Data file = c.file();
  ASSERT_FALSE(file.empty());
  ASSERT_TRUE(analyzeBytes(c.create, file, c.blockSize).accepted()) << "the intact file";

  // Every length up to 700 bytes, then 64 lengths spread over the rest.
  for (std::size_t n = 0; n < file.size(); n += n < 700 ? 1 : std::max<std::size_t>(1, file.size() / 64)) {
    SCOPED_TRACE("cut at " + std::to_string(n));
    analyzeBytes(c.create, Data(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)), c.blockSize);
    if (HasFailure()) return;
  }
  // One bit, and the whole byte, changed at every position in the first 4 KiB
  // (where headers, directories and lengths lie) and at 256 places beyond.
  Data damaged = file;
  for (std::size_t p = 0; p < file.size(); p += p < 4096 ? 1 : std::max<std::size_t>(1, file.size() / 256)) {
    SCOPED_TRACE("changed at " + std::to_string(p));
    for (std::uint8_t value : {static_cast<std::uint8_t>(file[p] ^ (1u << (p % 8))), static_cast<std::uint8_t>(~file[p])}) {
      damaged[p] = value;
      analyzeBytes(c.create, damaged, c.blockSize);
    }
    damaged[p] = file[p];
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Handlers, DamagedHandlerFiles, ::testing::ValuesIn(cases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace

}  // namespace HandlerDamageTestFile
