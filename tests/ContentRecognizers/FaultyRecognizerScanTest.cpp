// A recognizer that throws while it validates or measures a candidate must
// cost that candidate only: the scan goes on, and every real file around it
// comes back byte for byte. The faulty types match the JPEG and TIFF headers
// and are tried before the real ones, so every real file is first a faulty
// candidate.
#include "BlockIO/SubsetDataView.h"
#include "ContentAnalysis/ContentAnalyzer.h"
#include "ContentAnalysis/ContentTypeDefinition.h"
#include "ContentAnalysis/ContentTypeRegister.h"
#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ContentRecognizerExifJPEG.h"
#include "ContentRecognizers/ContentRecognizerGenericJPEG.h"
#include "ContentRecognizers/ContentRecognizerJFIFJPEG.h"
#include "ContentRecognizers/ContentRecognizerTaggedImageFileFormat.h"
#include "TestKit/ContentScanKit.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace FaultyRecognizerScanTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;

// Each throw a different kind: logic errors, an allocation failure, and
// something that is no std::exception at all.
[[noreturn]] void throwNext() {
  static unsigned count = 0;
  switch (count++ % 4) {
    case 0:
      throw std::out_of_range("table index 7 out of range");
    case 1:
      throw std::bad_alloc();
    case 2:
      throw std::length_error("segment length beyond the file");
    default:
      throw 42;
  }
}

constexpr ContentTypeDefinition faultyType(const char* name, EValidationMethod validation) {
  ContentTypeDefinition d{};
  std::copy(name, name + std::char_traits<char>::length(name), d.Name);
  d.Priority = 10;  // before every real type
  d.ValidationMethod = validation;
  d.SizeCalculationMethod = scmRecognizer;
  d.Signatures[0] = {0, 3, {0xFF, 0xD8, 0xFF}};
  d.Signatures[1] = {0, 4, {0x49, 0x49, 0x2A, 0x00}};
  d.Signatures[2] = {0, 4, {0x4D, 0x4D, 0x00, 0x2A}};
  d.MinAllowedSize = 1;
  d.MaxAllowedSize = 1 << 30;
  d.FileTypes[0] = FileInf::ftBMP;
  return d;
}

const ContentTypeDefinition kThrowsValidating = faultyType("Throws validating", vmRecognizer);
const ContentTypeDefinition kThrowsMeasuring = faultyType("Throws measuring", vmSignatureOnly);

class ThrowsValidating : public ContentRecognizer {
 public:
  explicit ThrowsValidating(Utils::DataView* view) : ContentRecognizer(view, &kThrowsValidating) {}
  static ContentRecognizer* create(Utils::DataView* view) { return new ThrowsValidating(view); }

 protected:
  bool doRecognize() override { throwNext(); }
};

class ThrowsMeasuring : public ContentRecognizer {
 public:
  explicit ThrowsMeasuring(Utils::DataView* view) : ContentRecognizer(view, &kThrowsMeasuring) {}
  static ContentRecognizer* create(Utils::DataView* view) { return new ThrowsMeasuring(view); }

 protected:
  ErrorCodes::EResult doAnalyze() override {
    // What a faulty recognizer found before it threw is not trusted.
    addRecognizedFile(FileInf::ftBMP, 4096, "");
    throwNext();
  }
};

}  // namespace

TEST(FaultyRecognizerScan, EveryOtherFileComesBackByteExact) {
  ContentTypeRegister reg;
  reg.add(&kThrowsValidating, &ThrowsValidating::create, "ThrowsValidating");
  reg.add(&kThrowsMeasuring, &ThrowsMeasuring::create, "ThrowsMeasuring");
  reg.add(&contentTypeTable[ctrExifJPEG], &ContentRecognizerExifJPEG::create, "ContentRecognizerExifJPEG");
  reg.add(&contentTypeTable[ctrGenericJPEG], &ContentRecognizerGenericJPEG::create, "ContentRecognizerGenericJPEG");
  reg.add(&contentTypeTable[ctrJFIFJPEG], &ContentRecognizerJFIFJPEG::create, "ContentRecognizerJFIFJPEG");
  reg.add(&contentTypeTable[ctrTaggedImageFileFormat], &ContentRecognizerTaggedImageFileFormat::create,
          "ContentRecognizerTaggedImageFileFormat");

  struct Placed {
    const char* sample;
    const char* contentType;
    std::uint64_t at = 0;  // in the scanned view
    Bytes bytes;
  };
  std::vector<Placed> placed = {{"Canon.jpg", "Exif JPEG", 0, {}},
                                {"IPTC.jpg", "JFIF JPEG", 0, {}},
                                {"ExtendedXMP.jpg", "Generic JPEG", 0, {}},
                                {"GeoTiff.tif", "Tagged Image File Format", 0, {}},
                                {"Nikon.jpg", "Exif JPEG", 0, {}}};
  // The scan covers the image from kBase on, so that the warnings' device
  // offsets differ from the scan's own.
  constexpr std::uint64_t kBase = 64 * kSector;
  TestKit::ImageBuilder image(1u << 20);
  std::uint64_t at = kBase + 3 * kSector;
  for (Placed& p : placed) {
    p.bytes = image.placeSample(at, p.sample);
    ASSERT_FALSE(p.bytes.empty()) << p.sample;
    p.at = at - kBase;
    at = (at + p.bytes.size() + kSector - 1) / kSector * kSector + 4 * kSector;
  }
  ASSERT_LT(at, image.size());
  Utils::MemoryDataView device = image.view();
  Utils::SubsetDataView view(device, kBase, image.size());

  TestKit::LogCapture log;
  ContentAnalyzer analyzer(reg);
  const ContentScanKit::ScanOutcome outcome = ContentScanKit::scanAll(analyzer, view, 0, 1);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);

  // Each placed file once, at its place, with its bytes; nothing of the
  // faulty types.
  for (const ContentScanKit::Found& f : outcome.files) EXPECT_NE(f.fileType, FileInf::ftBMP) << f.type;
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.sample);
    const auto found = std::find_if(outcome.files.begin(), outcome.files.end(), [&](const ContentScanKit::Found& f) {
      return !f.extents.empty() && f.extents.front().first == p.at;
    });
    ASSERT_NE(found, outcome.files.end());
    EXPECT_EQ(found->type, p.contentType);
    Bytes bytes;
    for (const auto& [begin, end] : found->extents)
      bytes.insert(bytes.end(), image.bytes().begin() + kBase + begin, image.bytes().begin() + kBase + end);
    EXPECT_EQ(bytes, p.bytes);

    // One warning per faulty type at the file's device offset, with what was thrown.
    const std::string offset = "at device offset " + std::to_string(kBase + p.at) + ":";
    for (const char* type : {"Throws validating", "Throws measuring"}) {
      const std::vector<std::string> messages = log.messages();
      const auto warnings = std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
        return m.find(type) != std::string::npos && m.find(offset) != std::string::npos;
      });
      EXPECT_EQ(warnings, 1) << type;
    }
  }
  // The exception texts reach the log.
  const std::vector<std::string> messages = log.messages();
  for (const char* text : {"table index 7 out of range", "std::bad_alloc", "segment length", "unknown exception"}) {
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [&](const std::string& m) { return m.find(text) != std::string::npos; }))
        << text;
  }
}

}  // namespace FaultyRecognizerScanTestFile
