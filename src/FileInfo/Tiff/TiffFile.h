#pragma once

#include "FileInfo/Tiff/TiffNode.h"

#include <cstdint>

namespace FileInf {

// The header a TIFF structure was read with.
enum ETiffSignature : std::uint32_t {
  tsNone = 0,
  tsHeaderless = 1,       // an IFD list without a header (a maker note)
  tsIntel = 2,            // "II*\0"
  tsMotorola = 3,         // "MM\0*"
  tsOlympusIntel = 4,     // "IIRO", "IIRS"
  tsOlympusMotorola = 5,  // "MMOR"
  tsPanasonicIntel = 6,   // "IIU\0"
};

// The root of one TIFF structure: its IFD chains in the order they were found.
class TiffFile : public TiffNode {
 public:
  TiffFile(ETiffSignature signature, EByteOrder order, TiffNode* parent);
  ~TiffFile() override;

  ETiffSignature signature() const { return FSignature; }

 private:
  ETiffSignature FSignature;
};

}  // namespace FileInf
