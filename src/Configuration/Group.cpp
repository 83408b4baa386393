#include "Configuration/Group.h"

namespace Configuration {

Group::~Group() {
  FValues.clear();
  FGroups.clear();
}

void Group::splitPath(const std::string& path, std::string& head, std::string& rest) {
  const std::size_t begin = path.find_first_not_of('/');
  if (begin == std::string::npos) {
    head.clear();
    rest.clear();
    return;
  }
  const std::size_t slash = path.find('/', begin);
  if (slash == std::string::npos) {
    head = path.substr(begin);
    rest.clear();
  } else {
    head = path.substr(begin, slash - begin);
    rest = path.substr(slash + 1);
  }
}

Group* Group::childGroup(const std::string& name) const {
  for (const auto& group : FGroups)
    if (group->FName == name) return group.get();
  return nullptr;
}

Value* Group::childValue(const std::string& name) const {
  for (const auto& value : FValues)
    if (value->name() == name) return value.get();
  return nullptr;
}

Group* Group::group(const std::string& path) {
  std::string head;
  std::string rest;
  splitPath(path, head, rest);
  if (head.empty()) return this;
  Group* child = childGroup(head);
  if (!child) {
    FGroups.push_back(std::make_unique<Group>(head));
    child = FGroups.back().get();
  }
  return child->group(rest);
}

Group* Group::findGroup(const std::string& path) const {
  std::string head;
  std::string rest;
  splitPath(path, head, rest);
  if (head.empty()) return const_cast<Group*>(this);
  Group* child = childGroup(head);
  return child ? child->findGroup(rest) : nullptr;
}

bool Group::hasGroup(const std::string& path) const { return findGroup(path) != nullptr; }

bool Group::removeGroup(const std::string& path) {
  std::string head;
  std::string rest;
  splitPath(path, head, rest);
  if (head.empty()) return false;
  Group* child = childGroup(head);
  if (!child) return false;
  std::string restHead;
  std::string restRest;
  splitPath(rest, restHead, restRest);
  if (!restHead.empty()) return child->removeGroup(rest);
  for (auto it = FGroups.begin(); it != FGroups.end(); ++it) {
    if (it->get() == child) {
      FGroups.erase(it);
      break;
    }
  }
  return true;
}

Value* Group::value(const std::string& path) {
  std::string head;
  std::string rest;
  splitPath(path, head, rest);
  std::string restHead;
  std::string restRest;
  splitPath(rest, restHead, restRest);
  if (restHead.empty()) {
    if (Value* found = childValue(head)) return found;
    FValues.push_back(std::make_unique<Value>(head));
    return FValues.back().get();
  }
  return group(head)->value(rest);
}

Value* Group::findValue(const std::string& path) const {
  std::string head;
  std::string rest;
  splitPath(path, head, rest);
  std::string restHead;
  std::string restRest;
  splitPath(rest, restHead, restRest);
  if (restHead.empty()) return childValue(head);
  const Group* child = childGroup(head);
  return child ? child->findValue(rest) : nullptr;
}

bool Group::hasValue(const std::string& path) const { return findValue(path) != nullptr; }

bool Group::removeValue(const std::string& path) {
  std::string head;
  std::string rest;
  splitPath(path, head, rest);
  std::string restHead;
  std::string restRest;
  splitPath(rest, restHead, restRest);
  if (restHead.empty()) {
    for (auto it = FValues.begin(); it != FValues.end(); ++it) {
      if ((*it)->name() == head) {
        FValues.erase(it);
        return true;
      }
    }
    return false;
  }
  return group(head)->removeValue(rest);
}

Group* Group::directChildGroupPtr(std::size_t index) const {
  return index < FGroups.size() ? FGroups[index].get() : nullptr;
}

Value* Group::directChildValuePtr(std::size_t index) const {
  return index < FValues.size() ? FValues[index].get() : nullptr;
}

}  // namespace Configuration
