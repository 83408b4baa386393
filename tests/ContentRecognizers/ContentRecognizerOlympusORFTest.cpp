// Olympus raws: TIFF writer output under the three Olympus headers is typed
// ORF and measured by the TIFF analyzer; a standard big-endian TIFF and any
// other "MM" or "IIR" bytes give no file, so the TIFF type can take them.
//
// Fixtures (tools/fixtures/make-raw-fixtures.sh): ImageMagick TIFFs in both
// byte orders, their header rewritten to "MMOR", "IIRO" and "IIRS".
#include "ContentRecognizers/ContentRecognizerOlympusORF.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/TiffBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerOlympusORFTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes fixture(const char* name) { return TestKit::readFileBytes(TestKit::fixturePath(std::string("recognizers/") + name)); }

// The file with its first four bytes replaced.
Bytes withHeader(Bytes file, const char* header) {
  std::copy(header, header + 4, file.begin());
  return file;
}

}  // namespace

TEST(ContentRecognizerOlympusORF, OlympusHeadersAreTypedAndMeasured) {
  for (const char* name : {"olympus-mmor.orf", "olympus-iiro.orf", "olympus-iirs.orf"}) {
    SCOPED_TRACE(name);
    TestKit::ImageBuilder image(64 * 1024);
    const Bytes file = fixture(name);
    image.place(4096, file);
    Utils::MemoryDataView view = image.view();
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerOlympusORF::create, view, 4096);
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(outcome.files[0].contentType, "Olympus ORF LSB");
    EXPECT_EQ(outcome.files[0].fileType, FileInf::ftORF);
    EXPECT_EQ(image.bytesOf(outcome.files[0]), file);
  }
}

TEST(ContentRecognizerOlympusORF, AnythingElseGivesNoFile) {
  // A standard TIFF says nothing of its camera in its header: a file an
  // Olympus camera wrote is still the TIFF type's.
  TestKit::TiffBytes olympusTiff(false);
  olympusTiff.ifd(8, {olympusTiff.ascii(271, "OLYMPUS IMAGING CORP.", 200), olympusTiff.longv(273, 256),
                      olympusTiff.longv(279, 1024)});
  olympusTiff.resize(1280);
  const Bytes mmor = fixture("olympus-mmor.orf");
  Bytes firstIFDOutside = mmor;
  firstIFDOutside[4] = 0x7F;  // 0x7F000908, far past the data
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"StandardBigEndianTIFF", fixture("standard-be.tif")},
      {"StandardTIFFByAnOlympusCamera", olympusTiff.data()},
      {"IIRX", withHeader(fixture("olympus-iiro.orf"), "IIRX")},
      {"MMMM", withHeader(mmor, "MMMM")},
      {"MMAndText", withHeader(mmor, "MMA ")},
      {"FirstIFDOutside", firstIFDOutside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utils::MemoryDataView view(c.bytes);
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerOlympusORF::create, view);
    EXPECT_FALSE(outcome.claimed());
    EXPECT_FALSE(outcome.validated);
    EXPECT_FALSE(outcome.dataAccessError);
  }
}

}  // namespace ContentRecognizerOlympusORFTestFile
