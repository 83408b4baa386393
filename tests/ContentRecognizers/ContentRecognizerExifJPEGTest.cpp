// Camera JPEGs found by their Exif segment and measured by the marker walk,
// the Exif block's own extent, an aligned second picture, camera trailers
// and the fixed sizes of a few cameras that store raw data behind Exif.
#include "ContentRecognizers/ContentRecognizerExifJPEG.h"

#include "TestKit/ByteConcat.h"
#include "TestKit/GeneratedDataView.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/JpegBytes.h"
#include "TestKit/LogCapture.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/TiffBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ContentRecognizerExifJPEGTestFile {

using namespace ContentRecognition;
using TestKit::ImageBuilder;
using TestKit::JpegBytes;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The Exif block's TIFF structure: IFD0 with the camera model (an orientation
// tag instead when the model is empty), padded with zeros to `size` bytes.
Bytes exifTiff(const std::string& model, std::size_t size = 0) {
  TestKit::TiffBytes t(true);
  if (model.empty())
    t.ifd(8, {t.shorts(274, {1})});
  else
    t.ifd(8, {t.ascii(272, model, 26)});
  if (t.size() < size) t.resize(size);
  return t.data();
}

// SOI, the Exif segment, a frame, scan data and EOI.
Bytes cameraPicture(const std::string& model = "", std::size_t scanLength = 600) {
  return JpegBytes().soi().exif(exifTiff(model)).picture(scanLength).bytes();
}

// The bytes followed by `tail` zero bytes, in a view that ends right there.
TestKit::RecognizerOutcome recognize(const Bytes& bytes, std::size_t tail = 0) {
  Utils::MemoryDataView view(bytes + Bytes(tail, 0));
  return TestKit::runRecognizer(&ContentRecognizerExifJPEG::create, view);
}

struct Expected {
  FileInf::EFileType type;
  std::uint64_t size;
};

void expectFile(const TestKit::RecognizerOutcome& outcome, FileInf::EFileType type, std::uint64_t size) {
  ASSERT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{size});
  ASSERT_EQ(outcome.files.size(), 1u);
  EXPECT_EQ(outcome.files[0].fileType, type);
  EXPECT_EQ(outcome.files[0].contentType, "Exif JPEG");
}

}  // namespace

TEST(ContentRecognizerExifJPEG, FindsTheExifSegmentAmongTheApplicationSegments) {
  const Bytes tiff = exifTiff("");
  struct Case {
    const char* name;
    Bytes bytes;
    bool found;
  };
  const Case cases[] = {
      {"ExifFirst", JpegBytes().soi().exif(tiff).picture(500).bytes(), true},
      {"JFIFBeforeExif", JpegBytes().soi().jfif().exif(tiff).picture(500).bytes(), true},
      {"XMPBeforeExif",
       JpegBytes().soi().segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 34)).exif(tiff).picture(500)
           .bytes(),
       true},
      {"QuantizationTableFirst", JpegBytes().soi().frame().exif(tiff).picture(500).bytes(), false},
      {"NoExifSegment", JpegBytes().soi().jfif().picture(500).bytes(), false},
      {"ExifAfterAComment", JpegBytes().soi().segment(0xFE, "note").exif(tiff).picture(500).bytes(), false},
      {"NoEndOfImage", JpegBytes().soi().exif(tiff).frame().scan(500).bytes(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes, 64);
    EXPECT_FALSE(outcome.dataAccessError);
    if (c.found) {
      expectFile(outcome, FileInf::ftExifJPEG, c.bytes.size());
    } else {
      EXPECT_FALSE(outcome.claimed());
    }
  }
}

TEST(ContentRecognizerExifJPEG, SegmentHeadersCutByTheDataEndTheAnalysis) {
  // The 14-byte header of every segment must be readable, and so must the
  // byte behind the Exif segment.
  const Bytes app0 = JpegBytes().soi().segment(0xE0, Bytes(100, 0)).bytes();
  const Bytes exifOnly = JpegBytes().soi().exif(exifTiff("")).bytes();
  for (const Bytes& bytes : {app0 + Bytes(13, 0), exifOnly}) {
    const TestKit::RecognizerOutcome outcome = recognize(bytes);
    EXPECT_TRUE(outcome.dataAccessError);
    EXPECT_FALSE(outcome.claimed());
  }
}

TEST(ContentRecognizerExifJPEG, CamerasWithRawDataBehindExifGetTheirFixedSize) {
  // The Exif segment ends at P = 0x1231 and raw data (not a marker) follows.
  constexpr std::uint64_t P = 0x1231;
  struct Case {
    const char* model;
    std::uint64_t size;  // 0: no file
  };
  const Case cases[] = {
      {"KD-510Z", 0x1240 + 0x9CA200},
      {"KODAK KD-510Z ZOOM DIGITAL CAMERA", 0x1240 + 0x9CA200},
      {"KD-400Z", 0x1230 + 0x7A0C00},  // rounds P - 2
      {"DiMAGE G4", 0x1240 + 0x78A800},
      {"DiMAGE G530", 0x1240 + 0x9F8400},  // before "DiMAGE G5", which it contains
      {"  DiMAGE G5\t", 0x1240 + 0x9CA200},
      {"DiMAGE G600", 0x1240 + 0xB9A600},
      {"dimage g6", 0},  // case counts
      {"DiMAGE X1", 0},  // unlisted: the walk stops behind Exif, no end marker
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    // SOI (2) + marker and length (4) + "Exif\0\0" (6) + TIFF = P.
    const Bytes bytes = JpegBytes().soi().exif(exifTiff(c.model, P - 12)).raw({0x00, 0x12, 0x34}).bytes();
    ASSERT_EQ(bytes.size(), P + 3);
    TestKit::LogCapture log;
    const TestKit::RecognizerOutcome outcome = recognize(bytes, 4096);
    if (c.size == 0) {
      EXPECT_FALSE(outcome.claimed());
    } else {
      expectFile(outcome, FileInf::ftExifJPEG, c.size);
    }
    std::string trimmed = c.model;
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
    const std::vector<std::string> messages = log.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
      return m.find("this=[ContentRecognizerExifJPEG:") != std::string::npos && m.ends_with(": Model " + trimmed);
    })) << "no model line for " << trimmed;
  }
}

TEST(ContentRecognizerExifJPEG, OrdinaryPicturesAreMeasuredWhateverTheModel) {
  // With a marker behind the Exif segment the model rules do not apply.
  const Bytes picture = cameraPicture("KD-510Z");
  expectFile(recognize(picture, 4096), FileInf::ftExifJPEG, picture.size());
}

TEST(ContentRecognizerExifJPEG, TrailerPatternWithinFourKiBEndsTheFile) {
  const Bytes picture = cameraPicture();
  const std::uint64_t P = picture.size();
  struct Case {
    const char* name;
    std::size_t gap;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"At100", 100, P + 108},
      {"LastStartInWindow", 4088, P + 4096},
      {"At5000", 5000, P},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = picture + Bytes(c.gap, 0) + text("cbipcbbl") + Bytes(16, 0);
    expectFile(recognize(bytes), FileInf::ftExifJPEG, c.size);
  }
}

TEST(ContentRecognizerExifJPEG, Dynax5DBlockAfterThePicture) {
  const Bytes picture = cameraPicture("DYNAX 5D");
  const std::uint64_t P = picture.size();
  const std::uint64_t D = (P + 1023) / 1024 * 1024 + 4;
  const Bytes block = Bytes{0xD8, 0xFF} + Bytes(2000, 0x11) + Bytes{0xFF, 0xD9};
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"BlockWithEndMarker", picture + Bytes(D - P, 0) + block + Bytes(64, 0), D + block.size()},
      {"NoBlock", picture + Bytes(D - P + 4000, 0), P},
      {"BlockWithoutEndMarker", picture + Bytes(D - P, 0) + Bytes{0xD8, 0xFF} + Bytes(3000, 0), P},
      {"DataEndsBeforeTheBlock", picture + Bytes(D - P - 1, 0), P},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectFile(recognize(c.bytes), FileInf::ftExifJPEG, c.size);
  }
  // Other cameras do not look there.
  const Bytes other = cameraPicture("DYNAX 7D");
  const std::uint64_t D7 = (other.size() + 1023) / 1024 * 1024 + 4;
  expectFile(recognize(other + Bytes(D7 - other.size(), 0) + block), FileInf::ftExifJPEG, other.size());
}

TEST(ContentRecognizerExifJPEG, ExifPreviewBehindThePictureBelongsToTheFile) {
  // IFD1 points (tags 513/514) at a small JPEG stored after the picture's
  // end marker, behind a gap, so the marker walk does not reach it.
  const Bytes preview = JpegBytes().soi().picture(300).bytes();
  const std::size_t scanLength = 500;
  // Sizes do not depend on the offsets written into IFD1, so measure first.
  auto build = [&](std::uint32_t previewOffset) {
    TestKit::TiffBytes t(true);
    t.ifd(8, {t.shorts(274, {1})}, 26);
    t.ifd(26, {t.longv(513, previewOffset), t.longv(514, static_cast<std::uint32_t>(preview.size()))});
    return JpegBytes().soi().exif(t.data()).picture(scanLength).bytes();
  };
  const std::uint64_t P = build(0).size();
  const std::uint64_t previewAt = P + 40;
  const Bytes picture = build(static_cast<std::uint32_t>(previewAt - 12));  // TIFF header at 12
  ASSERT_EQ(picture.size(), P);

  const Bytes withPreview = picture + Bytes(40, 0) + preview + Bytes(100, 0);
  expectFile(recognize(withPreview), FileInf::ftExifJPEG, previewAt + preview.size());

  // Data there that does not end like a JPEG is not taken.
  Bytes damaged = withPreview;
  damaged[previewAt + preview.size() - 1] = 0x00;
  expectFile(recognize(damaged), FileInf::ftExifJPEG, P);

  // Nor is a preview the data does not hold.
  expectFile(recognize(picture + Bytes(40, 0)), FileInf::ftExifJPEG, P);
}

TEST(ContentRecognizerExifJPEG, MultiPictureFiles) {
  const Bytes tiff = exifTiff("");
  // The first picture ends 20 bytes past a multiple of 64 and of 512, grown
  // there by a comment.
  auto primaryEndingAt = [&](std::size_t end) {
    const std::size_t bare = JpegBytes().soi().exif(tiff).mpf().picture(100).size();
    return JpegBytes().soi().exif(tiff).mpf().segment(0xFE, Bytes(end - bare - 4, ' ')).picture(100).bytes();
  };
  const Bytes primary = primaryEndingAt(1024 + 20);
  ASSERT_EQ(primary.size(), 1044u);
  const Bytes exifSecond = JpegBytes().soi().exif(tiff).picture(400).bytes();
  const Bytes mpfSecond = JpegBytes().soi().exif(tiff).mpf().picture(400).bytes();
  const Bytes plainSecond = JpegBytes().soi().jfif().picture(400).bytes();

  struct Case {
    const char* name;
    Bytes bytes;
    Expected expected;
  };
  const Case cases[] = {
      // Chained right behind: the marker walk takes both.
      {"SecondDirectlyBehind", primary + exifSecond + Bytes(100, 0),
       {FileInf::ftMPO, primary.size() + exifSecond.size()}},
      {"SecondWithMPFAt64", primary + Bytes(1088 - 1044, 0) + mpfSecond + Bytes(100, 0),
       {FileInf::ftMPO, 1088 + mpfSecond.size()}},
      // A second picture with Exif but without MPF makes the file plain Exif.
      {"SecondWithExifAt64", primary + Bytes(1088 - 1044, 0) + exifSecond + Bytes(100, 0),
       {FileInf::ftExifJPEG, 1088 + exifSecond.size()}},
      {"SecondWithoutExifAt64", primary + Bytes(1088 - 1044, 0) + plainSecond + Bytes(100, 0),
       {FileInf::ftMPO, primary.size()}},
      {"SecondAt512", primary + Bytes(1536 - 1044, 0) + mpfSecond + Bytes(100, 0),
       {FileInf::ftMPO, 1536 + mpfSecond.size()}},
      {"NothingBehind", primary + Bytes(3000, 0), {FileInf::ftMPO, primary.size()}},
      // Both probes lie past the data: they are passed over.
      {"EndsWithTheData", primary, {FileInf::ftMPO, primary.size()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectFile(recognize(c.bytes), c.expected.type, c.expected.size);
  }
}

TEST(ContentRecognizerExifJPEG, WalksStopAtTheLargestAcceptedSize) {
  // An endless chain of APP3 segments after SOI: the search for the Exif
  // segment stops at 32 MiB instead of reading on to the end of the data.
  constexpr std::uint64_t step = 65537;
  TestKit::GeneratedDataView chain(48u << 20, [](std::uint64_t x) -> std::uint8_t {
    if (x < 2) return x == 0 ? 0xFF : 0xD8;
    static constexpr std::uint8_t head[] = {0xFF, 0xE3, 0xFF, 0xFF};
    const std::uint64_t r = (x - 2) % step;
    return r < 4 ? head[r] : 0;
  });
  const TestKit::RecognizerOutcome endless = TestKit::runRecognizer(&ContentRecognizerExifJPEG::create, chain);
  EXPECT_FALSE(endless.dataAccessError);
  EXPECT_FALSE(endless.claimed());

  // A picture chained to one whose end lies past 32 MiB: the walk stops at
  // the bound and the first picture is kept on its own.
  const Bytes picture = cameraPicture();
  const Bytes longOne = JpegBytes().soi().exif(exifTiff("")).frame().scan(0).bytes();
  ImageBuilder image = ImageBuilder::zeros(34u << 20, 1);
  image.place(0, picture);
  image.place(picture.size(), longOne);
  image.place(33u << 20, Bytes{0xFF, 0xD9});
  Utils::MemoryDataView view = image.view();
  expectFile(TestKit::runRecognizer(&ContentRecognizerExifJPEG::create, view), FileInf::ftExifJPEG, picture.size());
}

}  // namespace ContentRecognizerExifJPEGTestFile
