// The MPEG program stream, MXF, Redcode R3D and Magic Lantern parsers with the
// handlers' and the recognizers' flags, and the MPEG, transport-stream, MXF,
// Redcode and Magic Lantern type handlers, each over the input.

#include "FileInfo/Video/FileTypeMPEG.h"
#include "FileInfo/Video/FileTypeMTS.h"
#include "FileInfo/Video/FileTypeMXF.h"
#include "FileInfo/Video/FileTypeMagicLantern.h"
#include "FileInfo/Video/FileTypeRedcode.h"
#include "FileInfo/Video/MLVParser.h"
#include "FileInfo/Video/MPEGPSParser.h"
#include "FileInfo/Video/MXFParser.h"
#include "FileInfo/Video/R3DParser.h"
#include "Fuzz/FuzzKit.h"

using namespace FileInf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  Utils::MemoryDataView view(input, 1);
  FuzzKit::parseWith<MPEGPSParser, MXFParser, R3DParser, MLVParser>(view, {7u, 6u, 3u});
  FuzzKit::analyzeWith({&FileTypeMPEG::create, &FileTypeMTS::create, &FileTypeMXF::create, &FileTypeRedcode::create,
                        &FileTypeMagicLantern::create},
                       input, 1);
  return 0;
}
