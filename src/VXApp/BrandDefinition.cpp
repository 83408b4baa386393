#include "VXApp/BrandDefinition.h"

#include "Configuration/OEM/Value.h"
#include "Engine/FileTypeFunctions.h"
#include "Foundation/Log.h"
#include "Foundation/Regex.h"
#include "Foundation/StringUtils.h"

#include <cstdlib>

namespace VXApp {

bool isWholeDecimalNumber(const std::string& text) {
  if (text.empty()) return true;
  char* end = nullptr;
  std::strtol(text.c_str(), &end, 10);
  return end != text.c_str() && *end == '\0';
}

std::string nameWithoutNumberPrefix(const std::string& name) {
  const auto blank = name.find(' ');
  if (blank == std::string::npos || !isWholeDecimalNumber(name.substr(0, blank))) return name;
  return Utils::trimSpace(name.substr(blank + 1));
}

BrandDefinition::BrandDefinition(const OEM::Value& value, const std::vector<VX::EFileType>& fileTypes)
    : FSortKey(value.name()), FBrandName(nameWithoutNumberPrefix(value.name())) {
  // getString gives an empty text for a payload of another type.
  std::vector<std::string> pieces;
  Utils::split(value.value().getString(), ";,", " \t", pieces);

  // An empty piece is an empty expression, which matches every type name.
  std::vector<Regex::Regex> expressions;
  for (const std::string& piece : pieces) {
    Regex::Regex expression(piece, false, false);
    if (!expression.isValid()) {
      LOG_ERROR << FSortKey << " file type pattern '" << piece << "' is not a valid regular expression";
      continue;
    }
    expressions.push_back(std::move(expression));
  }

  for (const VX::EFileType type : fileTypes) {
    const std::string name = VX::fileTypeName(type);
    for (const Regex::Regex& expression : expressions) {
      Regex::Match match;
      if (expression.match(name, match)) {
        FFileTypes.push_back(type);
        break;
      }
    }
  }
}

void BrandDefinition::enableFileTypes(bool enable, const FileTypeSwitch& setEnabled) const {
  for (const VX::EFileType type : FFileTypes) setEnabled(type, enable);
}

void BrandDefinition::log(Log::ObjectLogger& logger) const {
  std::vector<std::string> names;
  for (const VX::EFileType type : FFileTypes) names.emplace_back(VX::fileTypeName(type));
  Log::logField(logger, "FSortKey", FSortKey);
  Log::logField(logger, "FBrandName", FBrandName);
  Log::logField(logger, "FFileTypes", names);
}

}  // namespace VXApp
