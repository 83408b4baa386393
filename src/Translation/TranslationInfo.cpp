#include "Translation/TranslationInfo.h"

#include "Foundation/Log.h"
#include "Foundation/UnicodeConversion.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace Translation {

namespace {

std::string lowerCased(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string beforeParenthesis(const std::string& name) { return name.substr(0, name.find(" (")); }

bool getTranslationAttribute(const XML::Element& element, const char* name, std::string& out) {
  const char* value = element.attribute(name);
  if (!value) {
    LOGG_WARNING << element.valueStr() << " node without " << name << " attribute";
    return false;
  }
  out = value;
  return true;
}

std::string hexText(std::uint32_t value) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return "0x" + text;
}

}  // namespace

LanguageInfo::LanguageInfo(const std::string& isoLanguageID, const std::string& englishName,
                           const std::string& localName)
    : ID(isoLanguageID),
      ISOLanguageID(isoLanguageID),
      EnglishLanguageName(beforeParenthesis(englishName)),
      LocalLanguageName(beforeParenthesis(localName)) {}

bool TranslationInfo::readFromXML(const XML::Element& root) {
  if (root.valueStr() != "Translation") {
    LOG_ERROR << "Invalid Translation root node";
    return false;
  }
  std::string localeText;
  if (!getTranslationAttribute(root, "ISOLanguageID", ISOLanguageID)) return false;
  ISOLanguageID = lowerCased(ISOLanguageID);
  if (!getTranslationAttribute(root, "ISOCountryID", ISOCountryID)) return false;
  ISOCountryID = lowerCased(ISOCountryID);
  if (!getTranslationAttribute(root, "EnglishLanguageName", EnglishLanguageName) ||
      !getTranslationAttribute(root, "EnglishCountryName", EnglishCountryName) ||
      !getTranslationAttribute(root, "LocalLanguageName", LocalLanguageName) ||
      !getTranslationAttribute(root, "LocalCountryName", LocalCountryName) ||
      !getTranslationAttribute(root, "WindowsLocaleID", localeText)) {
    return false;
  }
  char* end = nullptr;
  const long locale = std::strtol(localeText.c_str(), &end, 0);
  if (*end != '\0') {
    LOG_WARNING << root.valueStr() << " node with invalid WindowsLocaleID attribute";
    return false;
  }
  WindowsLocaleID = static_cast<std::uint32_t>(static_cast<unsigned long>(locale));
  if (const char* parent = root.attribute("ParentID")) {
    ParentID = lowerCased(parent);
  } else {
    ParentID = ISOCountryID.empty() ? std::string() : ISOLanguageID;
  }
  ID = ISOCountryID.empty() ? ISOLanguageID : ISOLanguageID + "/" + ISOCountryID;
  return true;
}

bool TranslationInfo::writeToXML(XML::Element element) const {
  if (ISOLanguageID.empty() || EnglishLanguageName.empty() || LocalLanguageName.empty()) return false;
  element.removeAllAttributes();
  element.setValue("Translation");
  element.setAttribute("ISOLanguageID", ISOLanguageID);
  element.setAttribute("ISOCountryID", ISOCountryID);
  element.setAttribute("EnglishLanguageName", EnglishLanguageName);
  element.setAttribute("EnglishCountryName", EnglishCountryName);
  element.setAttribute("LocalLanguageName", LocalLanguageName);
  element.setAttribute("LocalCountryName", LocalCountryName);
  element.setAttribute("WindowsLocaleID", hexText(WindowsLocaleID));
  if (!ParentID.empty()) element.setAttribute("ParentID", ParentID);
  return true;
}

void TranslationInfo::copyFrom(const LanguageInfo& info) {
  ID = info.ID;
  ISOLanguageID = info.ISOLanguageID;
  ISOCountryID = info.ISOCountryID;
  EnglishLanguageName = info.EnglishLanguageName;
  EnglishCountryName = info.EnglishCountryName;
  LocalLanguageName = info.LocalLanguageName;
  LocalCountryName = info.LocalCountryName;
  ParentID = info.ParentID;
  WindowsLocaleID = info.WindowsLocaleID;
}

std::wstring TranslationInfo::getDisplayName() const {
  std::string name = "[" + ID + "] " + EnglishLanguageName;
  if (!EnglishCountryName.empty()) name += " (" + EnglishCountryName + ")";
  name += " / " + LocalLanguageName;
  if (!LocalCountryName.empty()) name += " (" + LocalCountryName + ")";
  return Utils::utf8ToWide(name);
}

void TranslationInfo::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "ID", ID);
  Log::logField(logger, "ISOLanguageID", ISOLanguageID);
  Log::logField(logger, "ISOCountryID", ISOCountryID);
  Log::logField(logger, "EnglishLanguageName", EnglishLanguageName);
  Log::logField(logger, "EnglishCountryName", EnglishCountryName);
  Log::logField(logger, "ParentID", ParentID);
  Log::logField(logger, "WindowsLocaleID", WindowsLocaleID);
}

}  // namespace Translation
