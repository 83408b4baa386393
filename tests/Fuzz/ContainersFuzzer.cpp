// The document and archive parsers (OLE2 compound files, PDF/PostScript, ZIP)
// with the handlers' and the recognizers' flags, and the OLE2, PDF, ZIP and
// cabinet type handlers, each over the input.

#include "FileInfo/Archives/FileTypeCAB.h"
#include "FileInfo/Archives/FileTypeZIP.h"
#include "FileInfo/Archives/ZIPParser.h"
#include "FileInfo/Documents/FileTypeOLEStream.h"
#include "FileInfo/Documents/FileTypePDF.h"
#include "FileInfo/Documents/OLEStreamParser.h"
#include "FileInfo/Documents/PDFParser.h"
#include "Fuzz/FuzzKit.h"

using namespace FileInf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  Utils::MemoryDataView view(input, 1);
  FuzzKit::parseWith<OLEStreamParser, PDFParser, ZIPParser>(view, {7u, 4u});
  FuzzKit::analyzeWith({&FileTypeOLEStream::create, &FileTypePDF::create, &FileTypeZIP::create, &FileTypeCAB::create},
                       input, 1);
  return 0;
}
