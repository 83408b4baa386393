// Audio streams: the MPEG audio, ADTS AAC and AC-3 walks, the ID3 tag
// parser, and the MP3 type handler.

#include "FileInfo/Audio/AACParser.h"
#include "FileInfo/Audio/AC3Parser.h"
#include "FileInfo/Audio/FileTypeMP3.h"
#include "FileInfo/Audio/ID3Parser.h"
#include "FileInfo/Audio/MP3Parser.h"
#include "Fuzz/FuzzKit.h"

using namespace FileInf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  Utils::MemoryDataView view(input);
  constexpr std::uint32_t all = Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize;
  MP3Parser(view, 0, ~std::uint64_t{0}).parse(all);
  AACParser(view, 0, ~std::uint64_t{0}).parse(all);
  AC3Parser(view, 0, ~std::uint64_t{0}).parse(all);
  ID3Parser(view, 0, ~std::uint64_t{0}).parse(all);
  FuzzKit::analyzeWith(&FileTypeMP3::create, input, 1);
  return 0;
}
