// The content analysis with the program's whole register of content types
// over one buffer as a 512-byte-sector device: every recognizer whose
// signature matches at a sector start validates and measures its candidate.

#include "ContentAnalysis/ContentAnalyzer.h"
#include "ContentAnalysis/ContentType.h"
#include "ContentAnalysis/RecognizedFile.h"
#include "ContentRecognizers/ContentTypeRegistrations.h"
#include "Fuzz/FuzzKit.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;  // a device has at least one block
  // Built once: the register and its signature table are the costly part.
  static ContentRecognition::ContentAnalyzer* analyzer = [] {
    auto* a = new ContentRecognition::ContentAnalyzer(ContentRecognition::defaultContentTypeRegister());
    for (unsigned i = 0; i < a->contentTypeCount(); ++i) a->contentType(i)->setEnabled(true);
    return a;
  }();
  Utils::MemoryDataView view(FuzzKit::bytes(data, size), 512);
  if (analyzer->beginScan(view, 0, view.blockCount(), 0, 1) != ErrorCodes::resOK) std::abort();
  ContentRecognition::RecognizedFile file;
  while (!analyzer->isFinished()) {
    if (analyzer->scanNextBlock() != ErrorCodes::resOK) break;
    while (analyzer->popRecognizedFile(file)) {
    }
  }
  (void)analyzer->closeOpenFiles(view.byteSize());
  while (analyzer->popRecognizedFile(file)) {
  }
  (void)analyzer->endScan();
  return 0;
}
