#pragma once

#include "Engine/EngineTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace Log {
class ObjectLogger;
}
namespace OEM {
class Value;
}

namespace VXApp {

// One camera brand of the OEM group "Settings/Brands": the value's name is the
// sort key ("10 Canon": an optional number, a blank, the name shown), its text
// a list of case-blind regular expressions over engine file-type names
// separated by ";" or ",". Bad content never throws: an expression that does
// not compile is logged and dropped, a payload that is not a text gives no
// file types. Immutable once built.
class BrandDefinition {
 public:
  // Switches one engine file type on or off (the controller, which keeps an
  // excluded type off).
  using FileTypeSwitch = std::function<void(VX::EFileType type, bool enable)>;

  // `fileTypes` is the controller's list of engine file types; the brand's
  // types follow its order.
  BrandDefinition(const OEM::Value& value, const std::vector<VX::EFileType>& fileTypes);

  const std::string& sortKey() const { return FSortKey; }
  const std::string& brandName() const { return FBrandName; }
  const std::vector<VX::EFileType>& fileTypes() const { return FFileTypes; }

  // Every type of the brand, in order; other types are not touched.
  void enableFileTypes(bool enable, const FileTypeSwitch& setEnabled) const;

  void log(Log::ObjectLogger& logger) const;

 private:
  std::string FSortKey;
  std::string FBrandName;
  std::vector<VX::EFileType> FFileTypes;
};

// Whether strtol in base 10 reads the whole text; an empty text counts as
// read. The rule that tells a number prefix ("10 Canon") from a name.
bool isWholeDecimalNumber(const std::string& text);

// The name after a leading number and blank ("10 Canon" -> "Canon", trimmed);
// the whole name when the first word is not wholly a number or there is no
// blank.
std::string nameWithoutNumberPrefix(const std::string& name);

}  // namespace VXApp
