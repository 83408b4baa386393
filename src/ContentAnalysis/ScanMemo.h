#pragma once

#include "FileInfo/Documents/PDFParser.h"

namespace ContentRecognition {

// What recognizers learn about the scanned data that later ones in the same
// scan reuse instead of reading it again. One per scan, shared by its scan
// views (so it outlives every recognizer made on them); used by the scan's
// thread only.
struct ScanMemo {
  FileInf::PDFMarkerWalks pdfMarkers;
};

}  // namespace ContentRecognition
