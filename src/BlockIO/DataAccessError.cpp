#include "BlockIO/DataAccessError.h"

#include <ostream>

namespace Utils {

std::string DataAccessError::toString() const {
  return "[" + std::to_string(FOffset) + "," + std::to_string(FLength) + "]";
}

std::ostream& operator<<(std::ostream& out, const DataAccessError& error) {
  return out << error.toString();
}

}  // namespace Utils
