#include "BlockIO/DataAccessError.h"

#include <cinttypes>
#include <cstdio>
#include <ostream>

namespace Utils {

DataAccessError::DataAccessError(std::uint64_t offset, std::uint32_t length) : FOffset(offset), FLength(length) {
  std::snprintf(FWhat, sizeof FWhat, "no data at [%" PRIu64 ",%" PRIu32 "]", offset, length);
}

std::string DataAccessError::toString() const {
  return "[" + std::to_string(FOffset) + "," + std::to_string(FLength) + "]";
}

std::ostream& operator<<(std::ostream& out, const DataAccessError& error) {
  return out << error.toString();
}

}  // namespace Utils
