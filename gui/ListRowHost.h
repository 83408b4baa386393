#pragma once

#include <string>

class wxColour;
class wxFont;
namespace Translation {
class VariableSet;
}

// What a themed list row (brands, devices, recorders) draws with: the OEM
// styles' colours and font, and the language file's texts. The wizard
// controller implements it; a style the OEM file lacks raises OEM::OEMError.
// GUI thread only.
class ListRowHost {
 public:
  virtual wxColour styleBackgroundColor(const std::string& style) = 0;
  virtual wxColour styleTextColor(const std::string& style) = 0;
  virtual wxFont styleFont(const std::string& style) = 0;
  virtual std::wstring expandw(const std::string& id, const Translation::VariableSet& variables) = 0;

 protected:
  ~ListRowHost() = default;
};
