#pragma once

// Reading platform property values as 8-bit text and writing whole property
// trees into the debug log.

#include "discrec/Value.h"

#include <string>

namespace DiscRec {

// The value's text as ASCII, one byte per UTF-16 code unit ('.' for every
// unit outside 7-bit ASCII); false (and an empty text) for a non-string.
[[nodiscard]] bool getStringFromRef(const ValueRef& value, std::string& out);
// The text under a key; false, leaving `out` as it was, when the key is
// absent or holds no string.
[[nodiscard]] bool getDictionaryString(const ValueRef& dictionary, const std::string& key, std::string& out);
void dumpValue(const ValueRef& value, const std::string& name, int indent);
void dumpDictionary(const ValueRef& dictionary, int indent);
// "Date(7)", or "<UNKNOWN:99:>" for an id no kind has.
std::string typeIdName(int typeId);

}  // namespace DiscRec
