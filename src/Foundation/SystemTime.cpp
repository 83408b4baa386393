#include "Foundation/SystemTime.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <sstream>

namespace Utils {

namespace {

constexpr std::uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;
// Keeps seconds * 1,000,000 plus a millisecond part inside the unsigned count.
constexpr std::uint64_t kMaxSeconds = UINT64_MAX / 1000000ULL - 1;

SystemTime::DateTimeParts partsFrom(const std::tm* tm, const SystemTime& time) {
  SystemTime::DateTimeParts parts;
  if (!tm) return parts;
  parts.year = tm->tm_year + 1900;
  parts.month = tm->tm_mon;
  parts.day = tm->tm_mday;
  parts.hour = tm->tm_hour;
  parts.minute = tm->tm_min;
  parts.second = tm->tm_sec;
  parts.weekday = tm->tm_wday;
  parts.millisecond = static_cast<std::int32_t>(time.getUnixTimeMS() % 1000);
  return parts;
}

std::string formatParts(const SystemTime::DateTimeParts& p, bool date, bool time, bool milliseconds) {
  std::string text;
  char buffer[64];
  if (date) {
    std::snprintf(buffer, sizeof buffer, "%04i/%02i/%02i ", p.year, p.month + 1, p.day);
    text += buffer;
  }
  if (time) {
    std::snprintf(buffer, sizeof buffer, "%02i:%02i:%02i", p.hour, p.minute, p.second);
    text += buffer;
    if (milliseconds) {
      std::snprintf(buffer, sizeof buffer, ".%03i", p.millisecond);
      text += buffer;
    }
  }
  return text;
}

}  // namespace

SystemTime::SystemTime(bool current) {
  if (current) setToCurrent();
}

void SystemTime::setToCurrent() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  FUnixTimeUS = static_cast<std::uint64_t>(tv.tv_sec) * 1000000ULL + static_cast<std::uint64_t>(tv.tv_usec);
}

void SystemTime::setMSFileTime(const std::uint64_t& fileTime) {
  FUnixTimeUS = fileTime <= kFileTimeUnixEpoch ? 0 : (fileTime - kFileTimeUnixEpoch) / 10;
}

bool SystemTime::setFromLocalParts(const DateTimeParts& parts) {
  std::tm tm{};
  tm.tm_year = parts.year - 1900;
  tm.tm_mon = parts.month;
  tm.tm_mday = parts.day;
  tm.tm_hour = parts.hour;
  tm.tm_min = parts.minute;
  tm.tm_sec = parts.second;
  // Let the C library decide whether daylight saving applies on that date;
  // a fixed 0 would put summer dates an hour off.
  tm.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&tm);
  // -1 is mktime's failure value; earlier moments have no place in the
  // unsigned count either. Midnight 1970-01-01 UTC (0) is a valid answer.
  if (seconds < 0 || static_cast<std::uint64_t>(seconds) > kMaxSeconds) return false;
  const std::int64_t ms = static_cast<std::int64_t>(seconds) * 1000 + parts.millisecond;
  if (ms < 0) return false;
  FUnixTimeUS = static_cast<std::uint64_t>(ms) * 1000ULL;
  return true;
}

SystemTime::DateTimeParts SystemTime::toGMTParts() const {
  const std::time_t seconds = static_cast<std::time_t>(getUnixTime());
  std::tm tm{};
  return partsFrom(gmtime_r(&seconds, &tm), *this);
}

SystemTime::DateTimeParts SystemTime::toLocalParts() const {
  const std::time_t seconds = static_cast<std::time_t>(getUnixTime());
  std::tm tm{};
  return partsFrom(localtime_r(&seconds, &tm), *this);
}

std::string SystemTime::timeStringLocal(bool date, bool time, bool milliseconds) const {
  return formatParts(toLocalParts(), date, time, milliseconds);
}

std::string SystemTime::timeStringGMT(bool date, bool time, bool milliseconds) const {
  return formatParts(toGMTParts(), date, time, milliseconds);
}

std::string SystemTime::timeStringRFC822() const {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  tzset();
  const DateTimeParts p = toLocalParts();
  std::ostringstream out;
  if (p.weekday >= 0 && p.weekday <= 6) out << kDays[p.weekday];
  out << ", " << p.day << " ";
  if (p.month >= 0 && p.month <= 11) out << kMonths[p.month];
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02i:%02i:%02i", p.hour, p.minute, p.second);
  out << " " << p.year << " " << buffer << " ";

  // The offset of the current moment, not of the time being formatted.
  const std::time_t now = std::time(nullptr);
  std::tm gmt{};
  std::tm local{};
  gmtime_r(&now, &gmt);
  localtime_r(&now, &local);
  gmt.tm_isdst = local.tm_isdst;
  const double d = std::difftime(std::mktime(&gmt), now);
  const long m = static_cast<long>(d / 60);
  if (m < 0) std::snprintf(buffer, sizeof buffer, "+%02li%02li", (-m) / 60, (-m) % 60);
  else std::snprintf(buffer, sizeof buffer, "-%02li%02li", m / 60, m % 60);
  out << buffer;
  return out.str();
}

bool operator>=(const SystemTime& a, const SystemTime& b) { return a.getUnixTimeUS() >= b.getUnixTimeUS(); }

}  // namespace Utils
