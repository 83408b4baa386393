#pragma once

#include "Configuration/OEM/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace OEM {

// A named group of the read-only OEM tree: sub-groups and values in file
// order, owned; the parent is borrowed. Lookups take slash paths ("a/b",
// "/from/root", "../sibling"); a missing name logs one error line and throws
// OEMError, so callers that can do without a value test valueExists first.
// Lookups change nothing and may run on several threads; editing may not.
class Group {
public:
  // Deeper nesting is refused by the reader: the walks here are recursive.
  static constexpr int maxDepth = 64;

  Group() = default;
  Group(const std::string& name, const std::string& type);
  // Deep copy; the copy keeps the parent pointer but is not entered there.
  Group(const Group& other);
  Group& operator=(const Group&) = delete;
  ~Group();

  const std::string& name() const { return FName; }
  const std::string& type() const { return FType; }
  void setName(const std::string& name);
  bool hasParent() const { return FParent != nullptr; }
  Group* parent() const;  // throws "Group has no parent" for the root
  Group* root();
  const Group* root() const;
  std::string path() const;

  int groupCount() const { return static_cast<int>(FGroups.size()); }
  Group* group(int index) const;
  int valueCount() const { return static_cast<int>(FValues.size()); }
  Value* value(int index) const;
  // Keeps value(0) on a non-const group from reading as a path.
  Value* value(int index) { return static_cast<const Group*>(this)->value(index); }
  int groupIndex(const std::string& name) const;
  int valueIndex(const std::string& name) const;

  Group* group(const std::string& path) const;
  bool groupExists(const std::string& path) const;
  // Names the leaf in its error line ("VName").
  Value* value(const std::string& path);
  // Names the whole path in its error line ("PathName").
  Value* value(const std::string& path) const;
  Value* operator()(const std::string& path) const;
  bool valueExists(const std::string& path) const;

  void log(Log::ObjectLogger& logger) const;

  // Editing, for building a file; the program itself never edits its tree.
  void addValue(const std::string& name, const Utils::StaticVariant& value, const std::string& type = "");
  void removeValue(const std::string& name);
  void addGroup(Group* group);  // takes ownership
  void addGroup(const std::string& name, const std::string& type = "");
  void removeGroup(const std::string& name);
  static void deleteIfRoot(Group* group);
  void sort();

  // One group record into this group, which must be empty. On failure what
  // was read stays here; the caller deletes the group.
  [[nodiscard]] bool read(Utils::RandomAccessStream& stream);
  [[nodiscard]] bool write(Utils::RandomAccessStream& stream) const;
  // A new group read from the stream, null when the record is invalid.
  static Group* fromStream(Utils::RandomAccessStream& stream);

private:
  [[nodiscard]] bool readRecord(Utils::RandomAccessStream& stream, int depth);
  Group* findGroup(const std::string& path, bool mustExist) const;
  const Value* findLeaf(const std::string& leaf) const;

  Group* FParent = nullptr;
  std::string FName;
  std::string FType;
  std::vector<std::unique_ptr<Group>> FGroups;
  std::vector<std::unique_ptr<Value>> FValues;
};

}  // namespace OEM
