#include "ContentRecognizers/ContentRecognizerKodakDC2.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

namespace ContentRecognition {

namespace {

// The first 32 bytes: the signature, the file size (little-endian at 6) and
// two 0xFF bytes at 28.
struct KodakDC2Header {
  std::uint8_t bytes[32];

  bool confirmed() const { return bytes[28] == 0xFF && bytes[29] == 0xFF; }
  std::uint64_t fileSize() const { return Utils::loadLE32(bytes + 6); }
};

}  // namespace

ContentRecognizerKodakDC2::ContentRecognizerKodakDC2(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrKodakDC2]) {}

ContentRecognizer* ContentRecognizerKodakDC2::create(Utils::DataView* view) { return new ContentRecognizerKodakDC2(view); }

ErrorCodes::EResult ContentRecognizerKodakDC2::doAnalyze() {
  const KodakDC2Header h = at<KodakDC2Header>(0);
  if (h.confirmed()) addRecognizedFile(definition()->FileTypes[0], h.fileSize(), "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
