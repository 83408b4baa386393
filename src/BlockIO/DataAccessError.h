#pragma once

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string>

namespace Utils {

// Thrown by the typed reads of a data view when the requested bytes are not
// there. Parsers treat it as "not this format / cut short", not as an error,
// and catch it by name. A std::exception so that code which catches anything
// (a thread's top, the content scan's guard around a recognizer) logs the
// range instead of "unknown exception".
class DataAccessError : public std::exception {
 public:
  DataAccessError(std::uint64_t offset, std::uint32_t length);

  std::uint64_t offset() const { return FOffset; }
  std::uint32_t length() const { return FLength; }
  // "[offset,length]" in decimal.
  std::string toString() const;
  // "no data at [offset,length]".
  const char* what() const noexcept override { return FWhat; }

 private:
  std::uint64_t FOffset;
  std::uint32_t FLength;
  // A fixed buffer keeps copying the exception free of allocations.
  char FWhat[64];
};

std::ostream& operator<<(std::ostream& out, const DataAccessError& error);

}  // namespace Utils
