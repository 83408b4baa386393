#pragma once

#include "Engine/EngineTypes.h"
#include "FileInfo/FileInformation.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Application {
class Controller;
}
namespace Image {
class ImageData;
}
namespace Log {
class ObjectLogger;
}
namespace VX {
class Korvex;
}

namespace VXApp {

class BrandDefinition;
class UserSettings;

// What the user looks for: the recoverable file types (without the OEM's
// exclusions) and which of them the engine looks for, the data-type
// categories and the camera brand kept in the settings, reassembly and the
// file-system scan, and the meta-information lines each type shows. Reads
// the OEM's types, brands and meta-information lists when made. GUI thread
// only.
class TypeChoice {
 public:
  // Meta-information lists cover every file type of the table.
  static constexpr int metaInfoTypeCount = static_cast<int>(FileInf::fileTypeCount);

  TypeChoice(VX::Korvex& engine, Application::Controller& app, UserSettings& settings);
  ~TypeChoice();
  TypeChoice(const TypeChoice&) = delete;
  TypeChoice& operator=(const TypeChoice&) = delete;

  // By category number, then by name. Out of range raises std::out_of_range.
  int fileTypeCount() const { return static_cast<int>(FFileTypes.size()); }
  VX::EFileType fileType(int index) const;
  bool isExcluded(VX::EFileType type) const { return FExcluded.count(type) != 0; }
  bool isEnabled(VX::EFileType type) const;
  // An excluded type is always switched off.
  void setEnabled(VX::EFileType type, bool on);
  // The brand and the categories become the engine's enabled file types.
  void applySelection();

  void setFragmentedEnabled(bool on);
  bool isFragmentedEnabled() const;
  void setFileSystemScanEnabled(bool on);
  bool isFileSystemScanEnabled() const;

  // Bit n of "EnabledDataTypeCategories" enables category n.
  void setCategoryEnabled(int category, bool on);
  bool isCategoryEnabled(int category) const;
  bool anyCategoryEnabled() const;

  // In the order of their sort keys. Out of range raises std::out_of_range.
  int brandCount() const { return static_cast<int>(FBrands.size()); }
  BrandDefinition* brand(int index) const;
  BrandDefinition* findBrand(const std::string& name) const;
  // A name no brand has clears the choice.
  void setSelectedBrand(const std::string& name);
  // Clears a stored name that no brand has any more.
  std::string selectedBrandName();
  // The OEM picture "UI/Graphics/Brands/" + name of a known brand; an empty
  // picture otherwise.
  std::shared_ptr<const Image::ImageData> brandImage(const std::string& name) const;

  const std::vector<FileInf::EFileInfoElement>& metaInfoElements(VX::EFileType type) const;
  // One (label, value) pair per element of the type's list, appended.
  void metaInfo(const FileInf::FileInformation& info, std::vector<std::pair<std::wstring, std::wstring>>& lines);

  // Every type, enabled or not, into the debug log.
  void logTypes() const;
  void log(Log::ObjectLogger& logger) const;

 private:
  void initExcluded();
  void initFileTypes();
  void initMetaInfo();
  void initBrands();

  VX::Korvex& FEngine;
  Application::Controller& FApp;
  UserSettings& FSettings;
  std::vector<VX::EFileType> FFileTypes;
  std::set<VX::EFileType> FExcluded;
  std::vector<std::vector<FileInf::EFileInfoElement>> FMetaInfo;
  std::vector<std::unique_ptr<BrandDefinition>> FBrands;
};

}  // namespace VXApp
