#pragma once

#include "Foundation/StaticVariant.h"

#include <memory>
#include <string>

namespace Utils {
class RandomAccessStream;
}

namespace OEM {

class Group;

// One named, typed value of the OEM tree. The parent is borrowed: the group
// that holds the value owns it. Read-only once the tree is built.
class Value {
public:
  Value(Group* parent, const std::string& name, const std::string& type, const Utils::StaticVariant& value);
  Value(const Value& other);
  Value& operator=(const Value&) = delete;
  ~Value() = default;

  const std::string& name() const { return FName; }
  const std::string& type() const { return FType; }
  void setName(const std::string& name) { FName = name; }
  Group* parent() const { return FParent; }
  void setParent(Group* parent) { FParent = parent; }
  // The parent's path + "/" + the name (defined in Group.cpp, beside the
  // group's own).
  std::string path() const;
  Utils::StaticVariant& value() { return *FValue; }
  const Utils::StaticVariant& value() const { return *FValue; }

  // One value record; null when the record is invalid or cut short. Lengths
  // that ask for more bytes than the stream has left are refused before any
  // allocation. Caller owns the result.
  static Value* read(Utils::RandomAccessStream& stream);
  [[nodiscard]] bool write(Utils::RandomAccessStream& stream) const;

private:
  Group* FParent;
  std::string FName;
  std::string FType;
  std::unique_ptr<Utils::StaticVariant> FValue;
};

}  // namespace OEM
