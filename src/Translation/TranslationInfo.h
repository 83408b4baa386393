#pragma once

#include "Foundation/ObjectLogger.h"
#include "XML/Node.h"

#include <cstdint>
#include <string>

namespace Translation {

// A language record from which a translation can be made without a file.
struct LanguageInfo {
  // ID and ISOLanguageID are the code; each name is cut before its first
  // " (" ("English (United States)" gives "English").
  LanguageInfo(const std::string& isoLanguageID, const std::string& englishName, const std::string& localName);

  std::uint32_t WindowsLocaleID = 0;
  std::string ID;
  std::string ISOLanguageID;
  std::string ISOCountryID;
  std::string EnglishLanguageName;
  std::string EnglishCountryName;
  std::string LocalLanguageName;
  std::string LocalCountryName;
  std::string ParentID;
};

// The description of one language: the attributes of a language file's root
// element "Translation".
class TranslationInfo {
public:
  // Reads the root element; false on a wrong root name, a missing required
  // attribute or a WindowsLocaleID with characters after its number. Fields
  // read before a failure keep their new values: read into a fresh info.
  [[nodiscard]] bool readFromXML(const XML::Element& root);
  // Replaces the element's name and attributes; false, element unchanged,
  // without ISOLanguageID, EnglishLanguageName or LocalLanguageName.
  [[nodiscard]] bool writeToXML(XML::Element element) const;
  void copyFrom(const LanguageInfo& info);
  // "[id] English (Country) / Local (Country)", countries only when set.
  std::wstring getDisplayName() const;

  void log(Log::ObjectLogger& logger) const;

  std::string ID;
  std::string ISOLanguageID;
  std::string ISOCountryID;
  std::string EnglishLanguageName;
  std::string EnglishCountryName;
  std::string LocalLanguageName;
  std::string LocalCountryName;
  std::string ParentID;
  std::uint32_t WindowsLocaleID = 0;
};

}  // namespace Translation
