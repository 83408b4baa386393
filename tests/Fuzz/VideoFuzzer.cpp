// RIFF, RealMedia and FLV: each parser's walk with flags 7 and 6, and their
// type handlers over 512-byte blocks as identification reads.

#include "FileInfo/Video/FLVParser.h"
#include "FileInfo/Video/FileTypeFLV.h"
#include "FileInfo/Video/FileTypeRIFF.h"
#include "FileInfo/Video/FileTypeRM.h"
#include "FileInfo/Video/RIFFParser.h"
#include "FileInfo/Video/RMParser.h"
#include "Fuzz/FuzzKit.h"

using namespace FileInf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  Utils::MemoryDataView view(input);
  for (std::uint32_t flags : {7u, 6u}) {
    (void)RIFFParser(view, 0, ~std::uint64_t{0}).parse(flags);
    (void)RMParser(view, 0, ~std::uint64_t{0}).parse(flags);
    (void)FLVParser(view, 0, ~std::uint64_t{0}).parse(flags);
  }
  FuzzKit::analyzeWith(&FileTypeRIFF::create, input, 512);
  FuzzKit::analyzeWith(&FileTypeRM::create, input, 512);
  FuzzKit::analyzeWith(&FileTypeFLV::create, input, 512);
  return 0;
}
