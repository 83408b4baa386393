#pragma once

#include "BlockIO/DataView.h"

#include <cstdint>
#include <string>

namespace FileInf {

// The longest text taken from a raw file's record: makes, models and file
// names are short, and a length field of a damaged file may say gigabytes.
inline constexpr std::uint32_t maxRecordTextLength = 65536;

// `length` bytes at `position` as they are (NUL bytes included), the length
// capped at what the view holds from there and at maxRecordTextLength, so a
// file-controlled length never sizes an allocation or a read beyond the data.
// Throws Utils::DataAccessError when `position` lies beyond the view or the
// capped bytes cannot be read.
std::string readRecordText(Utils::DataView& view, std::uint64_t position, std::uint32_t length);

}  // namespace FileInf
