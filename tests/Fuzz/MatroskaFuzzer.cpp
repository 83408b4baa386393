// Matroska and WebM: the EBML header and Segment walk (open Clusters too),
// over the input in one piece and in 512-byte blocks.

#include "FileInfo/Video/MatroskaParser.h"
#include "Fuzz/FuzzKit.h"

using namespace FileInf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  for (const std::uint32_t blockSize : {1u, 512u}) {
    Utils::MemoryDataView view(input, blockSize);
    MatroskaParser parser(view, 0, ~std::uint64_t{0});
    if (failed(parser.parse(Parser::flagFileType | Parser::flagFileSize))) continue;
    // What it measured lies inside the data.
    if (parser.fileSize() > view.byteSize() || parser.verifiedSize() > parser.fileSize()) __builtin_trap();
    if (parser.fileType() != ftMKV && parser.fileType() != ftWEBM) __builtin_trap();
  }
  return 0;
}
