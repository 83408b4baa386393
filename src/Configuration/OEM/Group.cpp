#include "Configuration/OEM/Group.h"

#include "Configuration/OEM/FileRecords.h"
#include "Configuration/OEM/OEMError.h"
#include "Foundation/Log.h"

#include <algorithm>

namespace OEM {

using namespace FileRecords;

namespace {

// The smallest records, to refuse counts the stream cannot hold.
constexpr std::uint64_t minimumValueRecord = 2 + 1 + 2 + 2;
constexpr std::uint64_t minimumGroupRecord = 4 + 2 + 2 + 4 + 2 + 4;

}  // namespace

Group::Group(const std::string& name, const std::string& type) : FName(name), FType(type) {}

Group::Group(const Group& other) : FParent(other.FParent), FName(other.FName), FType(other.FType) {
  for (const auto& group : other.FGroups) {
    auto copy = std::make_unique<Group>(*group);
    copy->FParent = this;
    FGroups.push_back(std::move(copy));
  }
  for (const auto& value : other.FValues) {
    auto copy = std::make_unique<Value>(*value);
    copy->setParent(this);
    FValues.push_back(std::move(copy));
  }
}

// Sub-groups go first, then values, as the tree was always torn down.
Group::~Group() {
  FGroups.clear();
  FValues.clear();
}

void Group::setName(const std::string& name) {
  if (!name.empty()) FName = name;
}

Group* Group::parent() const {
  if (!FParent) throw OEMError("Group has no parent");
  return FParent;
}

Group* Group::root() {
  Group* group = this;
  while (group->FParent) group = group->FParent;
  return group;
}

const Group* Group::root() const { return const_cast<Group*>(this)->root(); }

std::string Group::path() const { return FParent ? FParent->path() + "/" + FName : FName; }

// A value's path is made from its group's, so it is defined with the group:
// the value itself only points to its group.
std::string Value::path() const { return (FParent ? FParent->path() : std::string()) + "/" + FName; }

Group* Group::group(int index) const {
  if (index < 0 || index >= groupCount()) throw OEMError("Invalid group index");
  return FGroups[static_cast<std::size_t>(index)].get();
}

Value* Group::value(int index) const {
  if (index < 0 || index >= valueCount()) throw OEMError("Invalid value index");
  return FValues[static_cast<std::size_t>(index)].get();
}

int Group::groupIndex(const std::string& name) const {
  for (std::size_t i = 0; i < FGroups.size(); ++i)
    if (FGroups[i]->FName == name) return static_cast<int>(i);
  return -1;
}

int Group::valueIndex(const std::string& name) const {
  for (std::size_t i = 0; i < FValues.size(); ++i)
    if (FValues[i]->name() == name) return static_cast<int>(i);
  return -1;
}

// Each step consumes at least one character of the path, so the walk ends.
Group* Group::findGroup(const std::string& path, bool mustExist) const {
  Group* self = const_cast<Group*>(this);
  if (path.empty()) return self;
  if (path[0] == '/') return const_cast<Group*>(root())->findGroup(path.substr(1), mustExist);
  const std::size_t slash = path.find('/');
  const std::string head = path.substr(0, slash);
  const std::string rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  Group* next = nullptr;
  if (head == "..") {
    next = parent();
  } else {
    const int index = groupIndex(head);
    if (index < 0) {
      if (!mustExist) return nullptr;
      LOG_ERROR << Log::ObjectLogLineLabel("LocalName") << head << " not found in " << Log::ObjectLogLineLabel("Path")
                << this->path();
      throw OEMError("Group '" + head + "' not found");
    }
    next = FGroups[static_cast<std::size_t>(index)].get();
  }
  return rest.empty() ? next : next->findGroup(rest, mustExist);
}

Group* Group::group(const std::string& path) const { return findGroup(path, true); }

bool Group::groupExists(const std::string& path) const { return findGroup(path, false) != nullptr; }

const Value* Group::findLeaf(const std::string& leaf) const {
  const int index = valueIndex(leaf);
  return index < 0 ? nullptr : FValues[static_cast<std::size_t>(index)].get();
}

namespace {

void splitValuePath(const std::string& path, std::string& groupPart, std::string& leaf) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    groupPart.clear();
    leaf = path;
  } else {
    groupPart = path.substr(0, slash);
    leaf = path.substr(slash + 1);
  }
}

}  // namespace

Value* Group::value(const std::string& path) {
  std::string groupPart;
  std::string leaf;
  splitValuePath(path, groupPart, leaf);
  const Group* holder = groupPart.empty() ? this : group(groupPart);
  if (const Value* found = holder->findLeaf(leaf)) return const_cast<Value*>(found);
  LOG_ERROR << Log::ObjectLogLineLabel("VName") << leaf << " not found in " << Log::ObjectLogLineLabel("Path") << this->path();
  throw OEMError("Value '" + leaf + "' not found");
}

Value* Group::value(const std::string& path) const {
  std::string groupPart;
  std::string leaf;
  splitValuePath(path, groupPart, leaf);
  const Group* holder = groupPart.empty() ? this : group(groupPart);
  if (const Value* found = holder->findLeaf(leaf)) return const_cast<Value*>(found);
  LOG_ERROR << Log::ObjectLogLineLabel("PathName") << path << " not found in " << Log::ObjectLogLineLabel("Path")
            << this->path();
  throw OEMError("Value '" + path + "' not found");
}

Value* Group::operator()(const std::string& path) const { return const_cast<Group*>(this)->value(path); }

bool Group::valueExists(const std::string& path) const {
  std::string groupPart;
  std::string leaf;
  splitValuePath(path, groupPart, leaf);
  const Group* holder = groupPart.empty() ? this : findGroup(groupPart, false);
  return holder && holder->findLeaf(leaf) != nullptr;
}

void Group::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FName", FName);
  Log::logField(logger, "FType", FType);
}

void Group::addValue(const std::string& name, const Utils::StaticVariant& value, const std::string& type) {
  if (name.empty()) return;
  FValues.push_back(std::make_unique<Value>(this, name, type, value));
}

void Group::removeValue(const std::string& name) {
  const int index = valueIndex(name);
  if (index >= 0) FValues.erase(FValues.begin() + index);
}

void Group::addGroup(Group* group) {
  group->FParent = this;
  FGroups.emplace_back(group);
}

void Group::addGroup(const std::string& name, const std::string& type) {
  if (name.empty()) return;
  addGroup(new Group(name, type));
}

void Group::removeGroup(const std::string& name) {
  const int index = groupIndex(name);
  if (index >= 0) FGroups.erase(FGroups.begin() + index);
}

void Group::deleteIfRoot(Group* group) {
  if (group && !group->FParent) delete group;
}

// Stable, so siblings of one name keep their file order.
void Group::sort() {
  std::stable_sort(FGroups.begin(), FGroups.end(), [](const auto& a, const auto& b) { return a->FName < b->FName; });
  std::stable_sort(FValues.begin(), FValues.end(), [](const auto& a, const auto& b) { return a->name() < b->name(); });
  for (auto& group : FGroups) group->sort();
}

bool Group::read(Utils::RandomAccessStream& stream) { return readRecord(stream, 0); }

bool Group::readRecord(Utils::RandomAccessStream& stream, int depth) {
  if (!FGroups.empty() || !FValues.empty()) return false;
  if (!readTag(stream, "QKGB") || !readNameField(stream, FName, FType)) return false;
  std::uint16_t valueCount = 0;
  if (!readU16(stream, valueCount) || !canHold(stream, valueCount, minimumValueRecord)) return false;
  for (std::uint16_t i = 0; i < valueCount; ++i) {
    std::unique_ptr<Value> value(Value::read(stream));
    if (!value) return false;
    if (value->name().empty()) continue;
    value->setParent(this);
    FValues.push_back(std::move(value));
  }
  std::uint16_t groupCount = 0;
  if (!readTag(stream, "QKGM") || !readU16(stream, groupCount)) return false;
  if (groupCount > 0 && depth + 1 >= maxDepth) return false;
  if (!canHold(stream, groupCount, minimumGroupRecord)) return false;
  for (std::uint16_t i = 0; i < groupCount; ++i) {
    auto group = std::make_unique<Group>();
    if (!group->readRecord(stream, depth + 1)) return false;
    if (group->FName.empty()) continue;
    group->FParent = this;
    FGroups.push_back(std::move(group));
  }
  return readTag(stream, "QKGE");
}

bool Group::write(Utils::RandomAccessStream& stream) const {
  if (!writeTag(stream, "QKGB") || !writeNameField(stream, FName, FType) ||
      !writeU16(stream, static_cast<std::uint16_t>(FValues.size())))
    return false;
  for (const auto& value : FValues)
    if (!value->write(stream)) return false;
  if (!writeTag(stream, "QKGM") || !writeU16(stream, static_cast<std::uint16_t>(FGroups.size()))) return false;
  for (const auto& group : FGroups)
    if (!group->write(stream)) return false;
  return writeTag(stream, "QKGE");
}

Group* Group::fromStream(Utils::RandomAccessStream& stream) {
  auto group = std::make_unique<Group>();
  return group->read(stream) ? group.release() : nullptr;
}

}  // namespace OEM
