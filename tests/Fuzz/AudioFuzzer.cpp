// Audio: the MPEG audio, ADTS AAC, AC-3, AMR, DSS and Ogg walks, the ID3 tag,
// IFF and RealAudio parsers, and the MP3, AIFF, AMR, DSS, MIDI and RealAudio
// type handlers.

#include "FileInfo/Audio/AACParser.h"
#include "FileInfo/Audio/AC3Parser.h"
#include "FileInfo/Audio/AIFFParser.h"
#include "FileInfo/Audio/AMRParser.h"
#include "FileInfo/Audio/DSSParser.h"
#include "FileInfo/Audio/FileTypeAIFF.h"
#include "FileInfo/Audio/FileTypeAMR.h"
#include "FileInfo/Audio/FileTypeDSS.h"
#include "FileInfo/Audio/FileTypeMID.h"
#include "FileInfo/Audio/FileTypeMP3.h"
#include "FileInfo/Audio/ID3Parser.h"
#include "FileInfo/Audio/MP3Parser.h"
#include "FileInfo/Audio/FileTypeRA.h"
#include "FileInfo/Audio/OGGParser.h"
#include "FileInfo/Audio/RAParser.h"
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
  (void)MP3Parser(view, 0, ~std::uint64_t{0}).parse(all);
  (void)AACParser(view, 0, ~std::uint64_t{0}).parse(all);
  (void)AC3Parser(view, 0, ~std::uint64_t{0}).parse(all);
  (void)ID3Parser(view, 0, ~std::uint64_t{0}).parse(all);
  (void)AIFFParser(view, 0, ~std::uint64_t{0}).parse(all);
  (void)AMRParser(view, 0, ~std::uint64_t{0}).parse(all);
  (void)DSSParser(view, 0, ~std::uint64_t{0}).parse(all);
  (void)RAParser(view, 0, ~std::uint64_t{0}).parse(all);
  (void)OGGParser(view, 0, ~std::uint64_t{0}).parse(all);
  FuzzKit::analyzeWith(&FileTypeMP3::create, input, 1);
  for (FileInf::FileTypeHandlerCreate create : {&FileTypeAIFF::create, &FileTypeAMR::create, &FileTypeDSS::create,
                                                &FileTypeMID::create, &FileTypeRA::create})
    FuzzKit::analyzeWith(create, input, 1);
  return 0;
}
