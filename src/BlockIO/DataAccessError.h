#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Utils {

// Thrown by the typed reads of a data view when the requested bytes are not
// there. Parsers treat it as "not this format / cut short", not as an error.
// Deliberately not derived from std::exception: callers catch it by name.
class DataAccessError {
 public:
  DataAccessError(std::uint64_t offset, std::uint32_t length) : FOffset(offset), FLength(length) {}

  std::uint64_t offset() const { return FOffset; }
  std::uint32_t length() const { return FLength; }
  // "[offset,length]" in decimal.
  std::string toString() const;

 private:
  std::uint64_t FOffset;
  std::uint32_t FLength;
};

std::ostream& operator<<(std::ostream& out, const DataAccessError& error);

}  // namespace Utils
