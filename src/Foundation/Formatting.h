#pragma once

#include <string>

// Sizes, percentages and durations as text for the user and the log.
// Stateless; any thread.
namespace Utils {

// Binary units " kMGTP" (no "B"): the integer part keeps at most
// max(1, digits) digits, then "." and the first decimals of three truncated
// decimal places, then a blank and the unit letter when divided. 0 gives "0".
std::string formatSize(unsigned long long bytes, unsigned char digits, unsigned char decimals);
// The same with units of 1000, the remainder itself as the fraction.
std::string formatSizeDecimal(unsigned long long value, unsigned char digits, unsigned char decimals);
// part of whole in percent, truncated to decimals places ("0" when whole or
// the result is 0); with 0 decimals the text ends in the point ("45.").
std::string formatPercent(unsigned long long part, unsigned long long whole, int decimals);
// In the largest of ns, us, ms and s that keeps the value whole; "0 s" for 0.
std::string formatNanoseconds(unsigned long long nanoseconds);
// Decimal, left-padded with "0" to width; longer values are not cut.
std::string zeroPadded(unsigned long long value, unsigned int width);
// "MM:SS" within the hour (whole hours are not shown).
std::string formatMinutesSeconds(unsigned int seconds);
// "HH:MM:SS"; hours grow beyond two digits as needed.
std::string formatHoursMinutesSeconds(unsigned int seconds);

}  // namespace Utils
