#pragma once

#include "FileInfo/Tiff/TiffNode.h"

#include <cstdint>

namespace FileInf {

// One image file directory: its entries in file order, implausible ones too.
class TiffIFD : public TiffNode {
 public:
  TiffIFD(EByteOrder order, TiffNode* parent, std::uint32_t offsetInFile);
  ~TiffIFD() override;

  // Position of the entry count in the structure's coordinates.
  std::uint32_t offsetInFile() const { return FOffsetInFile; }
  std::uint64_t realOffsetInFile() const { return FOffsetInFile + offsetAdjustment(); }
  // Entry count and entries; the link to the next IFD is not counted.
  std::uint64_t sizeOfStructure() const { return 2 + 12 * std::uint64_t{tagcount()}; }

 private:
  std::uint32_t FOffsetInFile;
};

}  // namespace FileInf
