#pragma once

#include "FileInfo/FileTypeHandler.h"

#include <cstdint>
#include <set>
#include <utility>

namespace FileInf {

// Canon CRW raws: the tree of heaps behind the 26-byte header. Accepts a file
// whose root directory fits the file, then walks the heaps depth first in
// directory order for make and model, original file name, capture time,
// picture size and exposure; a later record replaces an earlier one. A heap
// whose directory does not fit is passed over. Sets no file size.
//
// On damaged data the walk stays bounded: heaps nest at most 64 deep, a heap
// already walked (or being walked) is not walked again, and the walk stops
// after a fixed number of heaps and records.
class FileTypeCanonCRW : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeCanonCRW() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;

  static constexpr unsigned maxHeapDepth = 64;
  static constexpr unsigned maxHeaps = 4096;
  static constexpr std::uint64_t maxRecords = 1u << 20;

 private:
  // One heap of `length` bytes at `start`, and its subheaps first.
  void parseHeap(std::uint32_t start, std::uint32_t length, unsigned depth = 0);
  void readRecord(std::uint32_t heapStart, const std::uint8_t* record);
  void readMakeModel(std::uint64_t position, std::uint32_t length);
  void readExposure(std::uint64_t position);
  void readSensor(std::uint64_t position);

  std::set<std::pair<std::uint32_t, std::uint32_t>> FHeapsWalked;
  std::uint64_t FRecordsRead = 0;
};

}  // namespace FileInf
