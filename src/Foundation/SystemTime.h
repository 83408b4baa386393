#pragma once

#include <cstdint>
#include <string>

namespace Utils {

// A wall-clock moment: microseconds since 1970-01-01 00:00:00 UTC. Copied by
// value; one object is used by one thread at a time, but every conversion is
// reentrant so all threads may format times at once (every log line does).
class SystemTime {
public:
  struct DateTimeParts {
    std::int32_t year = 0;         // full year
    std::int32_t month = 0;        // 0 = January
    std::int32_t day = 0;          // 1..31
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;       // 60 only for a leap second the platform reports
    std::int32_t millisecond = 0;  // 0..999
    std::int32_t weekday = 0;      // 0 = Sunday
  };

  explicit SystemTime(bool current = false);
  explicit SystemTime(std::uint64_t unixTimeUS) : FUnixTimeUS(unixTimeUS) {}

  void setToCurrent();
  void setUnixTime(const std::uint64_t& seconds) { FUnixTimeUS = seconds * 1000000ULL; }
  void setUnixTimeMS(const std::uint64_t& milliseconds) { FUnixTimeUS = milliseconds * 1000ULL; }
  void setUnixTimeUS(const std::uint64_t& microseconds) { FUnixTimeUS = microseconds; }
  SystemTime& operator=(const std::uint64_t& microseconds) {
    FUnixTimeUS = microseconds;
    return *this;
  }
  // A Windows FILETIME (100 ns units since 1601). 0, and any moment before
  // 1970 (which the unsigned count cannot hold), store 0.
  void setMSFileTime(const std::uint64_t& fileTime);
  // Local calendar parts (weekday ignored; daylight saving decided by the
  // zone's rules for that date). False, time unchanged, when the parts name no
  // representable moment at or after 1970.
  [[nodiscard]] bool setFromLocalParts(const DateTimeParts& parts);

  std::uint64_t getUnixTime() const { return FUnixTimeUS / 1000000ULL; }
  std::uint64_t getUnixTimeMS() const { return FUnixTimeUS / 1000ULL; }
  std::uint64_t getUnixTimeUS() const { return FUnixTimeUS; }

  // All-zero parts when the calendar conversion fails.
  DateTimeParts toGMTParts() const;
  DateTimeParts toLocalParts() const;

  // "YYYY/MM/DD " (date), "HH:MM:SS" (time), ".mmm" (only with the time).
  std::string timeStringLocal(bool date, bool time, bool milliseconds) const;
  std::string timeStringGMT(bool date, bool time, bool milliseconds) const;
  // "Tue, 5 Mar 2019 14:03:09 +0100"; the zone is the current offset.
  std::string timeStringRFC822() const;

private:
  std::uint64_t FUnixTimeUS = 0;
};

bool operator>=(const SystemTime& a, const SystemTime& b);

}  // namespace Utils
