#pragma once

#include <cstdint>
#include <string>

namespace FileInf {

// Whole seconds since 1970-01-01 00:00 UTC as "YYYY:MM:DD HH:MM:SS" (UTC), the
// form in which capture times are shown. A time the calendar conversion
// cannot split shows as "0000:01:00 00:00:00".
std::string exifTimeText(std::uint64_t unixSeconds);

}  // namespace FileInf
