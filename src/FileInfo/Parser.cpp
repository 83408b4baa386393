#include "FileInfo/Parser.h"

#include "Foundation/Log.h"

#include <algorithm>
#include <exception>

namespace FileInf {

Parser::Parser(Utils::DataView& parent, std::uint64_t offset, std::uint64_t limit)
    : Utils::SubsetDataView(parent, offset, std::min(limit, parent.byteSize())) {}

Parser::~Parser() = default;

ParseResult Parser::parse(std::uint32_t flags) {
  FFileSize = 0;
  FFileType = ftNotSet;
  FParseFlags = flags;
  reset();
  try {
    return doParse();
  } catch (const Utils::DataAccessError&) {
    // The data ends (or cannot be read) before the structure does.
    return ParseResult::CutShort;
  } catch (const std::exception& e) {
    LOG_WARNING << "Parser fault at 0x" << std::hex << absoluteOffset(0) << ": " << e.what();
    return ParseResult::NotMine;
  } catch (...) {
    LOG_WARNING << "Parser fault at 0x" << std::hex << absoluteOffset(0) << ": unknown exception";
    return ParseResult::NotMine;
  }
}

void Parser::log(Log::ObjectLogger& logger) const {
  Utils::SubsetDataView::log(logger);
  Log::logField(logger, "AbsolutePosition", absoluteOffset(0));
  Log::logField(logger, "FFileSize", FFileSize);
  Log::logField(logger, "FFileType", FFileType);
  Log::logField(logger, "FParseFlags", static_cast<std::int32_t>(FParseFlags));
}

}  // namespace FileInf
