// JPEG: the marker walk (with and without a required SOI), the Exif TIFF
// structure it points at, the JPEG type handler over 512-byte blocks as
// identification reads files, and the Exif thumbnail search the content pass
// runs (its answer must lie inside the input).

#include "FileInfo/Jpeg/ExifThumbnail.h"
#include "FileInfo/Jpeg/FileTypeJPEG.h"
#include "FileInfo/Jpeg/JPEGParser.h"
#include "FileInfo/Tiff/ExifReader.h"
#include "FileInfo/Tiff/TiffAnalyzer.h"
#include "FileInfo/Tiff/TiffParser.h"
#include "Fuzz/FuzzKit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  Utils::MemoryDataView view(input);
  for (const bool requireSOI : {true, false}) {
    FileInf::JPEGParser jpeg(view, 0, ~std::uint64_t{0});
    jpeg.setParseFlag(FileInf::jpfRequireSOI, requireSOI);
    const FileInf::ParseResult result = jpeg.parse(7);
    if (!requireSOI || FileInf::failed(result) || jpeg.exifOffset() == 0) continue;
    // The TIFF header follows the segment's marker, length and "Exif\0\0".
    FileInf::TiffParser tiff(view, jpeg.exifOffset() + 10);
    if (FileInf::failed(tiff.parse())) continue;
    FileInf::TiffAnalyzer analyzer(tiff, true);
    FileInf::FileInformation record;
    record.clear();
    FileInf::readExifInformation(tiff, record);
  }
  FuzzKit::analyzeWith(&FileInf::FileTypeJPEG::create, input, 512);
  if (const auto place = FileInf::findExifThumbnail(std::span<const std::uint8_t>(data, size))) {
    if (place->offset > size || place->length > size - place->offset || data[place->offset] != 0xFF)
      __builtin_trap();
  }
  return 0;
}
