// The camera-raw type handlers, each over the input with byte-exact blocks
// and with 512-byte blocks padded with zeros (as identification reads).

#include "FileInfo/CameraRaw/FileTypeCanonCRW.h"
#include "FileInfo/CameraRaw/FileTypeDC2.h"
#include "FileInfo/CameraRaw/FileTypeFoveonX3F.h"
#include "FileInfo/CameraRaw/FileTypeFujiRAF.h"
#include "FileInfo/CameraRaw/FileTypeKodakCommonInfoRAW.h"
#include "FileInfo/CameraRaw/FileTypeMinoltaMRW.h"
#include "FileInfo/CameraRaw/FileTypeNikonNDF.h"
#include "FileInfo/CameraRaw/FileTypePhaseOneRawTIF.h"
#include "FileInfo/CameraRaw/FileTypeSinarIA.h"
#include "Fuzz/FuzzKit.h"

using namespace FileInf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  for (FileTypeHandlerCreate create :
       {&FileTypeCanonCRW::create, &FileTypeDC2::create, &FileTypeFoveonX3F::create, &FileTypeFujiRAF::create,
        &FileTypeKodakCommonInfoRAW::create, &FileTypeMinoltaMRW::create, &FileTypeNikonNDF::create,
        &FileTypePhaseOneRawTIF::create, &FileTypeSinarIA::create})
    for (const std::uint32_t blockSize : {1u, 512u}) FuzzKit::analyzeWith(create, input, blockSize);
  return 0;
}
