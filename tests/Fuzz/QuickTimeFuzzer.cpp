// QuickTime and ISO media: the atom walk with its detached-media rules, and
// the QuickTime type handler over 512-byte blocks as identification reads.

#include "FileInfo/QuickTime/FileTypeQuickTime.h"
#include "FileInfo/QuickTime/QTParserNew.h"
#include "Fuzz/FuzzKit.h"

using namespace FileInf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  Utils::MemoryDataView view(input);
  (void)QTParserNew(view, 0, ~std::uint64_t{0}).parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize);
  FuzzKit::analyzeWith(&FileTypeQuickTime::create, input, 512);
  return 0;
}
