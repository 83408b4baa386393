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

namespace {

template <typename P>
void parseWith(Utils::DataView& view) {
  for (std::uint32_t flags : {7u, 4u}) {
    P parser(view, 0, ~std::uint64_t{0});
    parser.parse(flags);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  Utils::MemoryDataView view(input, 1);
  parseWith<OLEStreamParser>(view);
  parseWith<PDFParser>(view);
  parseWith<ZIPParser>(view);
  for (FileTypeHandlerCreate create :
       {&FileTypeOLEStream::create, &FileTypePDF::create, &FileTypeZIP::create, &FileTypeCAB::create})
    FuzzKit::analyzeWith(create, input, 1);
  return 0;
}
