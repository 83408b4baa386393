#pragma once

#include "BlockIO/SubsetDataView.h"
#include "FileInfo/FileTypes.h"
#include "FileInfo/ParseResult.h"

#include <cstdint>

namespace FileInf {

// Base of the format parsers: a window [offset, min(limit, parent size)) of a
// parent view that knows one format. Content recognizers run it to validate and
// measure a candidate, type handlers to read a whole file's metadata.
//
// Subclasses read through the view's typed reads (at<T>, atp<T>, datathrow);
// a read past the data throws Utils::DataAccessError, which parse turns into
// CutShort. Subclasses catch that error by name only where they can go on. The parent must outlive the parser; one thread at a time.
class Parser : public Utils::SubsetDataView {
 public:
  static constexpr std::uint32_t flagMetaInfo = 1;
  static constexpr std::uint32_t flagFileType = 2;
  static constexpr std::uint32_t flagFileSize = 4;

  // `limit` is an end offset in the parent (not a length); -1 means the parent's
  // end. An offset beyond that end gives an empty parser whose reads all fail.
  Parser(Utils::DataView& parent, std::uint64_t offset, std::uint64_t limit);
  ~Parser() override;

  // Runs the parser. A read past the data (or a failed read) gives CutShort;
  // any other exception from doParse is a fault in the parser: it is logged
  // as a warning and gives NotMine, so one damaged file cannot end a scan or
  // the program. Never throws; keeps what doParse had set by then.
  ParseResult parse(std::uint32_t flags);

  EFileType fileType() const { return FFileType; }  // ftNotSet when the parse set none
  std::uint64_t fileSize() const { return FFileSize; }  // 0 when the parse set none
  std::uint32_t parseFlags() const { return FParseFlags; }
  bool wantMetaInfo() const { return (FParseFlags & flagMetaInfo) != 0; }
  bool wantFileType() const { return (FParseFlags & flagFileType) != 0; }
  bool wantFileSize() const { return (FParseFlags & flagFileSize) != 0; }

  void log(Log::ObjectLogger& logger) const override;

 protected:
  // The format's parse, reading this view from offset 0.
  virtual ParseResult doParse() = 0;
  // Clears the subclass's results of an earlier parse. Runs before doParse and
  // outside its protection, so it must not read data.
  virtual void reset() = 0;

  void setFileType(EFileType type) { FFileType = type; }
  void setFileSize(std::uint64_t size) { FFileSize = size; }

  std::uint64_t FFileSize = 0;
  EFileType FFileType = ftNotSet;
  std::uint32_t FParseFlags = 0;
};

}  // namespace FileInf
