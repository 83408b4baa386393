// The picture type handlers, each over the input, and identification through
// the program's whole registry of handlers.

#include "FileInfo/FileIdentification.h"
#include "FileInfo/Pictures/FileTypeBitmap.h"
#include "FileInfo/Pictures/FileTypeGIF.h"
#include "FileInfo/Pictures/FileTypeICO.h"
#include "FileInfo/Pictures/FileTypePCX.h"
#include "FileInfo/Pictures/FileTypePNG.h"
#include "FileInfo/Pictures/FileTypePSP.h"
#include "FileInfo/Pictures/FileTypePhotoshop.h"
#include "FileInfo/Pictures/FileTypeQTK.h"
#include "FileInfo/Pictures/FileTypeWMF.h"
#include "Fuzz/FuzzKit.h"

using namespace FileInf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  for (FileTypeHandlerCreate create :
       {&FileTypeBitmap::create, &FileTypeGIF::create, &FileTypeICO::create, &FileTypePCX::create,
        &FileTypePNG::create, &FileTypePSP::create, &FileTypePhotoshop::create, &FileTypeQTK::create,
        &FileTypeWMF::create})
    FuzzKit::analyzeWith(create, input, 1);
  getFileInformation(data, size);
  return 0;
}
