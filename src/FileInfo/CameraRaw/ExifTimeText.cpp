#include "FileInfo/CameraRaw/ExifTimeText.h"

#include "Foundation/SystemTime.h"

#include <cstdio>

namespace FileInf {

std::string exifTimeText(std::uint64_t unixSeconds) {
  Utils::SystemTime time;
  time.setUnixTime(unixSeconds);
  const Utils::SystemTime::DateTimeParts p = time.toGMTParts();
  char text[64];
  std::snprintf(text, sizeof text, "%04i:%02i:%02i %02i:%02i:%02i", p.year, p.month + 1, p.day, p.hour, p.minute,
                p.second);
  return text;
}

}  // namespace FileInf
