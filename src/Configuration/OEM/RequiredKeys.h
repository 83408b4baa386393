#pragma once

#include "Foundation/StaticVariant.h"

#include <span>
#include <string>
#include <vector>

namespace OEM {

class Configuration;

// One key that the program reads from the OEM tree without testing for it
// first: a value of that type, or a group.
struct RequiredKey {
  const char* FPath;
  bool FGroup;
  Utils::EStaticVariantType FType;  // for a value
};

// Every such key. A reader that adds a lookup without an existence test adds
// its key here, so a broken file is refused once at start-up, naming the key,
// instead of failing at some later lookup.
std::span<const RequiredKey> requiredKeys();

// The faults of a tree against requiredKeys(), one text each, naming the
// key: "Value 'Settings/ConfigFile' not found", "Value 'Settings/IOCacheMB'
// has type string, expected int32", "Group 'Settings/MetaInfo' not found".
// Beyond the table it looks into what is read whole: every device-icon rule,
// every font group, the members that gradient panels and list renderers need
// of their styles, and the keys a switch asks for (an enabled splash, the
// name as a picture, the second window layout's logo). Empty when the tree
// is fit for the program. Logs nothing.
std::vector<std::string> validate(const Configuration& config);

// "bool", "int32", "int64", "float", "double", "string", "enum", "blob".
const char* typeName(Utils::EStaticVariantType type);

}  // namespace OEM
