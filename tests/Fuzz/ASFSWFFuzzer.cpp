// Windows Media (ASF) and Flash (SWF): the ASF object walks and the SWF
// header with its inflated body, with the flags of the recognizers and of the
// type handlers, and both handlers over 512-byte blocks as identification reads.

#include "FileInfo/Video/ASFParser.h"
#include "FileInfo/Video/FileTypeASF.h"
#include "FileInfo/Video/FileTypeSWF.h"
#include "FileInfo/Video/SWFParser.h"
#include "Fuzz/FuzzKit.h"

using namespace FileInf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  Utils::MemoryDataView view(input);
  for (std::uint32_t flags : {7u, 6u, 4u}) {
    (void)ASFParser(view, 0, ~std::uint64_t{0}).parse(flags);
    (void)SWFParser(view, 0, ~std::uint64_t{0}).parse(flags);
  }
  FuzzKit::analyzeWith(&FileTypeASF::create, input, 512);
  FuzzKit::analyzeWith(&FileTypeSWF::create, input, 512);
  return 0;
}
