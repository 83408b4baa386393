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

#include <cstdlib>

using namespace FileInf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  Utils::MemoryDataView view(input, 1);
  FuzzKit::parseWith<OLEStreamParser, PDFParser, ZIPParser>(view, {7u, 4u});
  // The PDF marker walk reads one segment at a time and gathers a marker
  // across an edge: short segments put edges all through the input, and
  // must not change what it finds.
  Utils::MemoryDataView segmented(input, 1, 7);
  PDFParser whole(view, 0, ~std::uint64_t{0});
  PDFParser pieces(segmented, 0, ~std::uint64_t{0});
  if (whole.parse(Parser::flagFileSize) != pieces.parse(Parser::flagFileSize) || whole.fileSize() != pieces.fileSize() ||
      whole.fileType() != pieces.fileType())
    std::abort();
  // Heads at each '%' (up to 64), sharing their marker walks as a scan's do,
  // alternately to the input's end and to half-way there: each must answer
  // what it answers reading on its own.
  PDFMarkerWalks walks;
  std::size_t heads = 0;
  for (std::size_t start = 0; start < size && heads < 64; ++start) {
    if (data[start] != '%') continue;
    ++heads;
    const std::uint64_t limit = heads % 2 == 0 ? ~std::uint64_t{0} : start + (size - start) / 2;
    PDFParser alone(view, start, limit);
    PDFParser shared(segmented, start, limit);
    shared.shareWalks(&walks);
    if (alone.parse(Parser::flagFileSize) != shared.parse(Parser::flagFileSize) ||
        alone.fileSize() != shared.fileSize() || alone.fileType() != shared.fileType())
      std::abort();
  }
  FuzzKit::analyzeWith({&FileTypeOLEStream::create, &FileTypePDF::create, &FileTypeZIP::create, &FileTypeCAB::create},
                       input, 1);
  return 0;
}
