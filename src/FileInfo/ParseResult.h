#pragma once

#include <ostream>

namespace FileInf {

// What one parse of a format found. Parsed and Partial both mean "these bytes
// are of the format" (Partial: some entries were implausible or some part could
// not be read); NotMine and CutShort are failures, kept apart because a caller
// may treat them differently: NotMine when the bytes contradict the format,
// CutShort when the data ended (or could not be read) before the structure
// could be confirmed.
enum class [[nodiscard]] ParseResult { Parsed, Partial, NotMine, CutShort };

constexpr bool succeeded(ParseResult result) {
  return result == ParseResult::Parsed || result == ParseResult::Partial;
}
constexpr bool failed(ParseResult result) { return !succeeded(result); }

constexpr const char* parseResultName(ParseResult result) {
  switch (result) {
    case ParseResult::Parsed: return "Parsed";
    case ParseResult::Partial: return "Partial";
    case ParseResult::NotMine: return "NotMine";
    case ParseResult::CutShort: return "CutShort";
  }
  return "Invalid";
}

inline std::ostream& operator<<(std::ostream& out, ParseResult result) { return out << parseResultName(result); }

}  // namespace FileInf
