#include "Foundation/StopWatch.h"
#include "Foundation/SystemTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

namespace SystemTimeTestFile {

namespace {

using Utils::SystemTime;

// Sets the process time zone for one test and puts the previous one back.
class ScopedTimeZone {
public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) FPrevious = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (FPrevious) setenv("TZ", FPrevious->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  std::optional<std::string> FPrevious;
};

SystemTime::DateTimeParts parts(int year, int month, int day, int hour, int minute, int second, int ms) {
  SystemTime::DateTimeParts p;
  p.year = year;
  p.month = month;
  p.day = day;
  p.hour = hour;
  p.minute = minute;
  p.second = second;
  p.millisecond = ms;
  return p;
}

TEST(SystemTimeTest, CountsInEveryUnit) {
  SystemTime t(static_cast<std::uint64_t>(1999999));
  EXPECT_EQ(t.getUnixTime(), 1u);
  EXPECT_EQ(t.getUnixTimeMS(), 1999u);
  EXPECT_EQ(t.toGMTParts().millisecond, 999);
  t.setUnixTimeMS(1500);
  EXPECT_EQ(t.getUnixTimeUS(), 1500000u);
  t.setUnixTime(2);
  EXPECT_EQ(t.getUnixTimeUS(), 2000000u);
  t = 7;
  EXPECT_EQ(t.getUnixTimeUS(), 7u);
  EXPECT_TRUE(SystemTime(std::uint64_t{8}) >= t);
  EXPECT_TRUE(t >= t);
  EXPECT_FALSE(t >= SystemTime(std::uint64_t{8}));
}

TEST(SystemTimeTest, FileTimes) {
  const struct {
    std::uint64_t fileTime;
    std::uint64_t expectedUS;
  } rows[] = {
      {0, 0},
      {116444736000000000ULL, 0},
      {116444736000000010ULL, 1},
      {116444736000000000ULL + 15518002890000000ULL, 1551800289000000ULL},  // 2019-03-05 15:38:09 UTC
      {1, 0},  // before 1970: no place in the unsigned count
  };
  for (const auto& r : rows) {
    SystemTime t(std::uint64_t{123});
    t.setMSFileTime(r.fileTime);
    EXPECT_EQ(t.getUnixTimeUS(), r.expectedUS) << r.fileTime;
  }
}

TEST(SystemTimeTest, NewTimeWithoutClockIsTheEpoch) {
  const SystemTime t(false);
  EXPECT_EQ(t.getUnixTimeUS(), 0u);
  EXPECT_EQ(t.timeStringGMT(true, true, true), "1970/01/01 00:00:00.000");
  EXPECT_EQ(t.toGMTParts().weekday, 4);
}

TEST(SystemTimeTest, CurrentTimeComesFromTheSystemClock) {
  // std::time may read a coarse clock that lags a tick behind; compare with
  // the precise wall clock instead.
  const auto nowUS = [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
  };
  const std::uint64_t before = nowUS();
  const SystemTime now(true);
  const std::uint64_t after = nowUS();
  EXPECT_GE(now.getUnixTimeUS(), before);
  EXPECT_LE(now.getUnixTimeUS(), after);
}

TEST(SystemTimeTest, TextFormsFollowTheFlags) {
  ScopedTimeZone zone("UTC0");
  const SystemTime t(std::uint64_t{1551794589042000ULL});  // 2019-03-05 14:03:09.042 UTC
  const struct {
    bool date, time, ms;
    const char* expected;
  } rows[] = {
      {true, true, true, "2019/03/05 14:03:09.042"},
      {true, true, false, "2019/03/05 14:03:09"},
      {false, true, true, "14:03:09.042"},
      {true, false, true, "2019/03/05 "},
      {true, false, false, "2019/03/05 "},
      {false, false, true, ""},
      {false, false, false, ""},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(t.timeStringLocal(r.date, r.time, r.ms), r.expected);
    EXPECT_EQ(t.timeStringGMT(r.date, r.time, r.ms), r.expected);
  }
  const SystemTime::DateTimeParts p = t.toGMTParts();
  EXPECT_EQ(p.year, 2019);
  EXPECT_EQ(p.month, 2);
  EXPECT_EQ(p.day, 5);
  EXPECT_EQ(p.weekday, 2);
}

TEST(SystemTimeTest, LocalPartsRoundTripInUtc) {
  ScopedTimeZone zone("UTC0");
  const std::uint64_t samples[] = {0, 1551794589042000ULL, 951782400000000ULL /* 2000-02-29 */,
                                   4102444799999000ULL /* 2099-12-31 23:59:59.999 */};
  for (std::uint64_t us : samples) {
    const SystemTime t(us);
    SystemTime back(std::uint64_t{1});
    ASSERT_TRUE(back.setFromLocalParts(t.toLocalParts())) << us;
    EXPECT_EQ(back.getUnixTimeUS(), us);
  }
}

// A summer date is read with the zone's daylight-saving rule, not as
// standard time (which would put it an hour off).
TEST(SystemTimeTest, LocalPartsUseTheDaylightSavingRuleOfTheirDate) {
  ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  SystemTime t;
  ASSERT_TRUE(t.setFromLocalParts(parts(2019, 6, 1, 12, 0, 0, 250)));
  EXPECT_EQ(t.timeStringGMT(true, true, true), "2019/07/01 10:00:00.250");
  EXPECT_EQ(t.timeStringLocal(true, true, true), "2019/07/01 12:00:00.250");
  ASSERT_TRUE(t.setFromLocalParts(parts(2019, 0, 15, 12, 0, 0, 0)));
  EXPECT_EQ(t.timeStringGMT(true, true, false), "2019/01/15 11:00:00");
}

TEST(SystemTimeTest, LocalPartsOutsideTheCountAreRefused) {
  ScopedTimeZone zone("UTC0");
  SystemTime t(std::uint64_t{42});
  // Midnight of 1970-01-01 is a real moment (mktime answers 0).
  ASSERT_TRUE(t.setFromLocalParts(parts(1970, 0, 1, 0, 0, 0, 0)));
  EXPECT_EQ(t.getUnixTimeUS(), 0u);
  t = 42;
  // One second earlier mktime answers -1; earlier still is negative.
  EXPECT_FALSE(t.setFromLocalParts(parts(1969, 11, 31, 23, 59, 59, 0)));
  EXPECT_FALSE(t.setFromLocalParts(parts(1900, 0, 1, 0, 0, 0, 0)));
  EXPECT_EQ(t.getUnixTimeUS(), 42u);
  // Out-of-range parts are normalised as the C library does.
  ASSERT_TRUE(t.setFromLocalParts(parts(2019, 12, 1, 0, 0, 0, 0)));
  EXPECT_EQ(t.timeStringGMT(true, false, false), "2020/01/01 ");
}

TEST(SystemTimeTest, Rfc822TextCarriesTheCurrentZoneOffset) {
  const SystemTime t(std::uint64_t{1551794589042000ULL});  // 2019-03-05 14:03:09 UTC
  {
    ScopedTimeZone zone("UTC0");
    EXPECT_EQ(t.timeStringRFC822(), "Tue, 5 Mar 2019 14:03:09 -0000");
  }
  {
    ScopedTimeZone zone("XXX-1");  // one hour east, no daylight saving
    EXPECT_EQ(t.timeStringRFC822(), "Tue, 5 Mar 2019 15:03:09 +0100");
  }
  {
    ScopedTimeZone zone("YYY+5:30");  // five and a half hours west
    EXPECT_EQ(t.timeStringRFC822(), "Tue, 5 Mar 2019 08:33:09 -0530");
  }
}

TEST(StopWatchTest, MeasuresForwardAndNeverNegative) {
  Utils::StopWatch watch;
  EXPECT_EQ(watch.elapsedNS(), 0);
  watch.start();
  EXPECT_EQ(watch.elapsedNS(), 0);  // stop older than start
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  watch.stop();
  EXPECT_GE(watch.elapsedNS(), 2000000);
}

}  // namespace

}  // namespace SystemTimeTestFile
