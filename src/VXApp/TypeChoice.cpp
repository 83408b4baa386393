#include "VXApp/TypeChoice.h"

#include <map>
#include <stdexcept>

#include "Application/Controller.h"
#include "Configuration/OEM/Configuration.h"
#include "Engine/FileTypeFunctions.h"
#include "Engine/Korvex.h"
#include "Foundation/Log.h"
#include "Foundation/PathNames.h"
#include "Foundation/StringUtils.h"
#include "Image/ImageData.h"
#include "Translation/VariableSet.h"
#include "VXApp/BrandDefinition.h"
#include "VXApp/DataTypeCategory.h"
#include "VXApp/OEMPicture.h"
#include "VXApp/UserSettings.h"

namespace VXApp {

TypeChoice::TypeChoice(VX::Korvex& engine, Application::Controller& app, UserSettings& settings)
    : FEngine(engine), FApp(app), FSettings(settings) {
  initExcluded();
  initFileTypes();
  initMetaInfo();
  initBrands();
  applySelection();
}

TypeChoice::~TypeChoice() = default;

void TypeChoice::initExcluded() {
  const OEM::Configuration& oem = FApp.oem();
  if (!oem.valueExists("Settings/ExcludedFileTypes")) return;
  std::vector<std::string> pieces;
  Utils::split(oem("Settings/ExcludedFileTypes")->value().getString(), ";, ", " \t", pieces);
  std::map<std::string, VX::EFileType> byName;
  for (std::uint32_t i = 0; i < FEngine.getFileTypeCount(); ++i) {
    const VX::EFileType type = FEngine.getFileType(i);
    byName.emplace(VX::fileTypeName(type), type);
  }
  for (const std::string& piece : pieces) {
    const auto found = byName.find(piece);
    if (found != byName.end())
      FExcluded.insert(found->second);
    else
      LOG_ERROR << "Filetype " << piece << " in exclusion list, but filetype doesn't exist";
  }
}

void TypeChoice::initFileTypes() {
  // By category number, then by name.
  std::map<std::string, VX::EFileType> ordered;
  for (std::uint32_t i = 0; i < FEngine.getFileTypeCount(); ++i) {
    const VX::EFileType type = FEngine.getFileType(i);
    ordered.emplace(std::to_string(static_cast<unsigned>(VX::fileTypeCategory(type))) + " " + VX::fileTypeName(type),
                    type);
  }
  FFileTypes.clear();
  for (const auto& entry : ordered) FFileTypes.push_back(entry.second);
}

void TypeChoice::initMetaInfo() {
  FMetaInfo.assign(metaInfoTypeCount, {});
  const OEM::Group* top = FApp.oem().group("Settings/MetaInfo");
  for (int n = 0; n < metaInfoTypeCount; ++n) {
    const auto type = static_cast<VX::EFileType>(n);
    const std::string typeName = VX::fileTypeName(type);
    std::vector<const OEM::Group*> levels{top};
    const std::string categoryGroup = VX::fileCategoryName(VX::fileTypeCategory(type));
    if (top->groupIndex(categoryGroup) >= 0) {
      const OEM::Group* category = top->group(top->groupIndex(categoryGroup));
      levels.push_back(category);
      if (category->groupIndex(typeName) >= 0) levels.push_back(category->group(category->groupIndex(typeName)));
    }
    // Full value name -> element name; a false value removes nothing.
    std::map<std::string, std::string> candidates;
    for (const OEM::Group* level : levels)
      for (int v = 0; v < level->valueCount(); ++v) {
        const OEM::Value& value = *level->value(v);
        if (value.value().type() != Utils::svtBool || !value.value().getBool()) continue;
        candidates.emplace(value.name(), nameWithoutNumberPrefix(value.name()));
      }
    for (const auto& [fullName, elementName] : candidates) {
      const FileInf::EFileInfoElement element = FileInf::FileInformation::elementFromName(elementName);
      if (element == FileInf::fieNone)
        LOG_ERROR << "While processing " << typeName << ": " << elementName << " isn't a valid file info element name ";
      else
        FMetaInfo[static_cast<std::size_t>(n)].push_back(element);
    }
    if (FMetaInfo[static_cast<std::size_t>(n)].empty())
      LOG_WARNING << "FileType " << typeName << " has no defined metainfo elements";
  }
}

void TypeChoice::initBrands() {
  FBrands.clear();
  const OEM::Configuration& oem = FApp.oem();
  if (!oem.groupExists("Settings/Brands")) return;
  const OEM::Group* group = oem.group("Settings/Brands");
  std::map<std::string, std::unique_ptr<BrandDefinition>> bySortKey;
  for (int i = 0; i < group->valueCount(); ++i) {
    auto brand = std::make_unique<BrandDefinition>(*group->value(i), FFileTypes);
    const std::string key = brand->sortKey();
    bySortKey.emplace(key, std::move(brand));
  }
  for (auto& entry : bySortKey) FBrands.push_back(std::move(entry.second));
}

BrandDefinition* TypeChoice::brand(int index) const {
  if (index < 0 || index >= brandCount()) throw std::out_of_range("brand index");
  return FBrands[static_cast<std::size_t>(index)].get();
}

VX::EFileType TypeChoice::fileType(int index) const {
  if (index < 0 || index >= fileTypeCount()) throw std::out_of_range("file type index");
  return FFileTypes[static_cast<std::size_t>(index)];
}

bool TypeChoice::isEnabled(VX::EFileType type) const { return FEngine.isFileTypeEnabled(type); }

void TypeChoice::setEnabled(VX::EFileType type, bool on) { FEngine.setFileTypeEnabled(type, on && !isExcluded(type)); }

void TypeChoice::applySelection() {
  const BrandDefinition* selected = findBrand(selectedBrandName());
  if (selected) {
    for (const VX::EFileType type : FFileTypes) setEnabled(type, false);
    selected->enableFileTypes(true, [this](VX::EFileType type, bool on) { setEnabled(type, on); });
  } else {
    for (const VX::EFileType type : FFileTypes) setEnabled(type, true);
  }
  for (const VX::EFileType type : FFileTypes)
    if (!isCategoryEnabled(dataTypeCategoryOf(VX::fileTypeCategory(type)))) setEnabled(type, false);
}

void TypeChoice::setFragmentedEnabled(bool on) { FEngine.setFragmentedEnabled(on); }
bool TypeChoice::isFragmentedEnabled() const { return FEngine.isFragmentedEnabled(); }

void TypeChoice::setFileSystemScanEnabled(bool on) { FSettings.set("EnabledFileSystemScan", on ? 1 : 0); }
bool TypeChoice::isFileSystemScanEnabled() const { return FSettings.integer("EnabledFileSystemScan") != 0; }

void TypeChoice::setCategoryEnabled(int category, bool on) {
  const auto bit = std::uint32_t{1} << (static_cast<unsigned>(category) % 32);
  auto value = static_cast<std::uint32_t>(FSettings.integer("EnabledDataTypeCategories"));
  value = on ? (value | bit) : (value & ~bit);
  FSettings.set("EnabledDataTypeCategories", static_cast<int>(value));
}

bool TypeChoice::isCategoryEnabled(int category) const {
  const auto bit = std::uint32_t{1} << (static_cast<unsigned>(category) % 32);
  return (static_cast<std::uint32_t>(FSettings.integer("EnabledDataTypeCategories")) & bit) != 0;
}

bool TypeChoice::anyCategoryEnabled() const { return FSettings.integer("EnabledDataTypeCategories") != 0; }

BrandDefinition* TypeChoice::findBrand(const std::string& name) const {
  for (const auto& brand : FBrands)
    if (brand->brandName() == name) return brand.get();
  return nullptr;
}

void TypeChoice::setSelectedBrand(const std::string& name) {
  FSettings.set("SelectedBrand", findBrand(name) ? name : std::string());
}

std::string TypeChoice::selectedBrandName() {
  const std::string name = FSettings.string("SelectedBrand");
  if (findBrand(name)) return name;
  if (!name.empty() || FSettings.has("SelectedBrand")) FSettings.set("SelectedBrand", std::string());
  return {};
}

std::shared_ptr<const Image::ImageData> TypeChoice::brandImage(const std::string& name) const {
  const std::string path = "UI/Graphics/Brands/" + name;
  if (!findBrand(name) || !FApp.oem().valueExists(path)) return emptyPicture();
  return pictureFromOEM(*FApp.oem()(path));
}

const std::vector<FileInf::EFileInfoElement>& TypeChoice::metaInfoElements(VX::EFileType type) const {
  static const std::vector<FileInf::EFileInfoElement> none;
  const auto index = static_cast<std::size_t>(type);
  return index < FMetaInfo.size() ? FMetaInfo[index] : none;
}

void TypeChoice::metaInfo(const FileInf::FileInformation& info,
                          std::vector<std::pair<std::wstring, std::wstring>>& lines) {
  // A type outside the lists (no type set) has no lines.
  const auto& elements = metaInfoElements(info.fileType());
  if (elements.empty()) return;
  Translation::VariableSet vars;
  for (int i = 0; i < static_cast<int>(FileInf::fieNone); ++i) {
    const auto element = static_cast<FileInf::EFileInfoElement>(i);
    vars.add(FileInf::FileInformation::elementName(element), info.elementValueText(element));
  }
  for (const FileInf::EFileInfoElement element : elements) {
    const std::string prefix = std::string("MetaInfo.") + FileInf::FileInformation::elementName(element);
    lines.emplace_back(FApp.expandw(prefix + ".Label", vars), FApp.expandw(prefix + ".Value", vars));
  }
}

void TypeChoice::logTypes() const {
  LOG_DEBUG << "==== Start Scan ====";
  for (const VX::EFileType type : FFileTypes)
    if (FEngine.isFileTypeEnabled(type)) LOG_DEBUG << "ENABLED : " << VX::fileTypeName(type);
  for (const VX::EFileType type : FFileTypes)
    if (!FEngine.isFileTypeEnabled(type)) LOG_DEBUG << "DISABLED: " << VX::fileTypeName(type);
}

void TypeChoice::log(Log::ObjectLogger& logger) const { Log::logField(logger, "FFileTypes", fileTypeCount()); }

}  // namespace VXApp
