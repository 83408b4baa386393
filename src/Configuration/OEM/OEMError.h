#pragma once

#include <stdexcept>
#include <string>

namespace OEM {

// A failed lookup in the OEM tree: a missing group or value, an index out of
// range, ".." above the root. The file is validated once at start-up, so a
// lookup that throws later is a fault of the program, not of the file.
class OEMError : public std::runtime_error {
public:
  explicit OEMError(const std::string& message) : std::runtime_error(message) {}
  ~OEMError() override = default;
};

}  // namespace OEM
