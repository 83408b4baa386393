#include "Configuration/OEM/SourceBuilder.h"

#include "Configuration/OEM/Group.h"
#include "XML/Document.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

namespace OEM {

namespace {

constexpr std::size_t maxText = 0xFFFF;
constexpr std::size_t maxCount = 0xFFFF;

struct Fault {
  std::string FText;
};

template <typename T>
T parseNumber(const std::string& text, const std::string& where) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) throw Fault{where + ": '" + text + "' is no number of its type"};
  return value;
}

std::string checkedName(const XML::Element& element, const std::string& where) {
  const char* name = element.attribute("Name");
  if (!name || !*name) throw Fault{where + ": missing or empty Name"};
  const std::string text(name);
  if (text.find_first_of("|/") != std::string::npos) throw Fault{where + ": Name '" + text + "' holds '|' or '/'"};
  return text;
}

std::string typeText(const XML::Element& element) {
  const char* text = element.attribute("TypeText");
  return text ? text : "";
}

void checkLength(const std::string& text, std::size_t limit, const std::string& where) {
  if (text.size() > limit) throw Fault{where + ": longer than the file format holds"};
}

class Builder {
public:
  explicit Builder(const std::string& assetsDir) : FAssetsDir(assetsDir) {}

  void group(const XML::Element& element, Group& into, const std::string& where, int depth) {
    if (depth >= Group::maxDepth - 1) throw Fault{where + ": groups nest too deep"};
    std::size_t groups = 0;
    std::size_t values = 0;
    for (XML::Element child = element.firstChildElement(); child; child = child.nextSiblingElement()) {
      const std::string kind = child.valueStr();
      if (kind == "Group") {
        const std::string name = checkedName(child, where + "/?");
        const std::string path = where + "/" + name;
        checkLength(name + "|" + typeText(child), maxText, path);
        if (++groups > maxCount) throw Fault{where + ": too many groups"};
        auto sub = new Group(name, typeText(child));
        into.addGroup(sub);
        group(child, *sub, path, depth + 1);
      } else if (kind == "Value") {
        if (++values > maxCount) throw Fault{where + ": too many values"};
        value(child, into, where);
      } else {
        throw Fault{where + ": unknown element <" + kind + ">"};
      }
    }
  }

private:
  void value(const XML::Element& element, Group& into, const std::string& where) {
    const std::string name = checkedName(element, where + "/?");
    const std::string path = where + "/" + name;
    checkLength(name + "|" + typeText(element), maxText, path);
    const char* typeAttr = element.attribute("Type");
    const char* valueAttr = element.attribute("Value");
    if (!typeAttr) throw Fault{path + ": missing Type"};
    if (!valueAttr) throw Fault{path + ": missing Value"};
    const std::string type(typeAttr);
    const std::string text(valueAttr);
    if (type != "enum" && element.firstChildElement()) throw Fault{path + ": only an enum has entries"};
    if (type == "bool") {
      if (text != "true" && text != "false") throw Fault{path + ": a bool is true or false"};
      into.addValue(name, Utils::StaticVariant(text == "true"), typeText(element));
    } else if (type == "int32") {
      into.addValue(name, Utils::StaticVariant(parseNumber<std::int32_t>(text, path)), typeText(element));
    } else if (type == "int64") {
      into.addValue(name, Utils::StaticVariant(static_cast<long long>(parseNumber<std::int64_t>(text, path))),
                    typeText(element));
    } else if (type == "float") {
      into.addValue(name, Utils::StaticVariant(parseNumber<float>(text, path)), typeText(element));
    } else if (type == "double") {
      into.addValue(name, Utils::StaticVariant(parseNumber<double>(text, path)), typeText(element));
    } else if (type == "string") {
      checkLength(text, maxText, path);
      into.addValue(name, Utils::StaticVariant(text), typeText(element));
    } else if (type == "enum") {
      into.addValue(name, enumeration(element, text, path), typeText(element));
    } else if (type == "blob") {
      const std::string bytes = asset(text, path);
      into.addValue(name, Utils::StaticVariant(bytes.data(), static_cast<unsigned long>(bytes.size())),
                    typeText(element));
    } else {
      throw Fault{path + ": unknown Type '" + type + "'"};
    }
  }

  Utils::StaticVariant enumeration(const XML::Element& element, const std::string& selected, const std::string& path) {
    std::vector<std::string> entries;
    int index = -1;
    for (XML::Element entry = element.firstChildElement(); entry; entry = entry.nextSiblingElement()) {
      const char* text = entry.attribute("Value");
      if (entry.valueStr() != "Entry" || !text) throw Fault{path + ": an enum holds only <Entry Value=...>"};
      entries.emplace_back(text);
      checkLength(entries.back(), maxText, path);
      if (index < 0 && entries.back() == selected) index = static_cast<int>(entries.size()) - 1;
    }
    // The file stores the selected index in 16 bits: the last entry stays below "none".
    if (entries.size() >= maxCount) throw Fault{path + ": too many entries"};
    if (index < 0 && !selected.empty()) throw Fault{path + ": '" + selected + "' is no entry"};
    return Utils::StaticVariant(entries.begin(), entries.end(), index);
  }

  // Blobs come only from inside the assets folder.
  std::string asset(const std::string& relative, const std::string& path) {
    if (relative.empty() || relative[0] == '/' || relative.find('\\') != std::string::npos)
      throw Fault{path + ": a blob names a file relative to the assets folder"};
    std::istringstream parts(relative);
    for (std::string part; std::getline(parts, part, '/');)
      if (part == ".." || part.empty()) throw Fault{path + ": a blob names a file relative to the assets folder"};
    const std::string file = FAssetsDir + "/" + relative;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Fault{path + ": cannot read " + file};
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw Fault{path + ": cannot read " + file};
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) throw Fault{path + ": " + file + " is too big"};
    return bytes;
  }

  std::string FAssetsDir;
};

}  // namespace

bool SourceBuilder::build(const std::string& sourceFile, Group& root) {
  FError.clear();
  XML::Document document;
  if (!document.loadFile(sourceFile)) {
    FError = sourceFile + ": " + document.errorText();
    return false;
  }
  const XML::Element top = document.rootElement();
  if (!top || top.valueStr() != "OEM") {
    FError = sourceFile + ": the root element is not <OEM>";
    return false;
  }
  try {
    Builder(FAssetsDir).group(top, root, "", 0);
  } catch (const Fault& fault) {
    FError = sourceFile + ": " + fault.FText;
    return false;
  }
  return true;
}

}  // namespace OEM
