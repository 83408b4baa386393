// The RAR, ARJ, ar, PE and DWG parsers with the handlers' and the
// recognizers' flags, and the RAR, ARJ, DWG, RTF and CHM type handlers, each
// over the input.

#include "FileInfo/Archives/ARJParser.h"
#include "FileInfo/Archives/FileTypeARJ.h"
#include "FileInfo/Archives/FileTypeRAR.h"
#include "FileInfo/Archives/RARParser.h"
#include "FileInfo/Archives/UnixArchiveParser.h"
#include "FileInfo/Documents/DWGParser.h"
#include "FileInfo/Documents/FileTypeCHM.h"
#include "FileInfo/Documents/FileTypeDWG.h"
#include "FileInfo/Documents/FileTypeRTF.h"
#include "FileInfo/Executables/PortableExecutableParser.h"
#include "Fuzz/FuzzKit.h"

using namespace FileInf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  Utils::MemoryDataView view(input, 1);
  FuzzKit::parseWith<RARParser, ARJParser, UnixArchiveParser, PortableExecutableParser, DWGParser>(view,
                                                                                                  {7u, 6u, 4u});
  FuzzKit::analyzeWith(
      {&FileTypeRAR::create, &FileTypeARJ::create, &FileTypeDWG::create, &FileTypeRTF::create, &FileTypeCHM::create},
      input, 1);
  return 0;
}
