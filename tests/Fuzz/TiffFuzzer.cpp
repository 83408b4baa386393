// TIFF and Exif: the structure walk from offset 0, its size and type
// analysis, the Exif metadata reader and the TIFF type handler.

#include "FileInfo/Tiff/ExifReader.h"
#include "FileInfo/Tiff/FileTypeTIFF.h"
#include "FileInfo/Tiff/TiffAnalyzer.h"
#include "FileInfo/Tiff/TiffParser.h"
#include "Fuzz/FuzzKit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  {
    Utils::MemoryDataView view(input);
    FileInf::TiffParser parser(view, 0);
    if (!FileInf::failed(parser.parse())) {
      FileInf::TiffAnalyzer analyzer(parser, true);
      FileInf::FileInformation record;
      record.clear();
      record.setFileType(analyzer.fileType());
      FileInf::readExifInformation(parser, record);
      parser.getEndOfFile();
    }
  }
  FuzzKit::analyzeWith(&FileInf::FileTypeTIFF::create, input, 1);
  return 0;
}
