#pragma once

#include "BlockIO/DataView.h"

#include <cstdint>

namespace FileInf {

class FileInformation;

// Base of the type handlers that identification creates for a file. The handler
// shows exactly the wrapped view's bytes at the same offsets (offset 0 is the
// file's first byte) and, when asked to analyze, decides whether the file is of
// its format and fills the record.
//
// Every subclass X has a static
//   static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);
// returning `new X(view, size, info)`; it reads nothing. The view and the record
// belong to the caller and outlive the handler.
class FileTypeHandler : public Utils::DataView {
 public:
  FileTypeHandler(Utils::DataView& view, std::uint64_t size, FileInformation& info);
  ~FileTypeHandler() override;

  // True when the file is of this handler's format, after setting the file type
  // and the metadata found. Finds the record cleared; may leave values behind
  // on false, and may throw (a read past the data throws Utils::DataAccessError):
  // identification treats both as a rejection and clears the record.
  [[nodiscard]] virtual bool analyze() = 0;

  // The file's size as the caller of identification gave it; may differ from
  // the view's own size (a stream view rounds up to whole blocks).
  std::uint64_t size() const { return FSize; }

  std::uint64_t absoluteOffset(std::uint64_t offset) const override;
  void rangeHint(std::uint64_t value) override;
  std::uint32_t blockSize() const override;
  std::uint64_t blockCount() const override;
  std::uint32_t segmentLength() const override;
  std::int64_t segmentBegin(std::uint64_t offset) const override;
  void log(Log::ObjectLogger& logger) const override;
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override;

 protected:
  FileInformation& FInfo;
  Utils::DataView& FView;
  std::uint64_t FSize;
};

}  // namespace FileInf
