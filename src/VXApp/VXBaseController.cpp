#include "VXApp/VXBaseController.h"


#include "Application/SettingsAccess.h"
#include "BlockIO/CacheMemoryLimit.h"
#include "Configuration/OEM/Configuration.h"
#include "Configuration/Value.h"
#include "Engine/FileTypeFunctions.h"
#include "Engine/Korvex.h"
#include "Foundation/Log.h"
#include "Foundation/PathNames.h"
#include "Foundation/StringUtils.h"
#include "Foundation/UnicodeConversion.h"
#include "Image/ImageData.h"
#include "VXApp/BrandDefinition.h"
#include "VXApp/DeviceIcons.h"
#include "VXApp/OEMPicture.h"
#include "Recovery/SaveThread.h"
#include "VXApp/ScanResult.h"
#include "Recovery/ScanThread.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>

namespace VXApp {

VXBaseController* globalBaseController = nullptr;

namespace {

const char* const categoryNames[VXBaseController::categoryCount] = {"Image", "Video", "Audio", "Other"};

}  // namespace

VXBaseController::VXBaseController(const char* debugBasePath, const char* oemFileName)
    : GUIController(debugBasePath, oemFileName, false) {
  globalBaseController = this;
}

VXBaseController::VXBaseController(const char* debugBasePath, const char* oemFileName,
                                   const Application::SystemFacts& facts)
    : GUIController(debugBasePath, oemFileName, false, facts) {
  globalBaseController = this;
}

VXBaseController::~VXBaseController() {
  // Both threads use the scan result, the engine and the work volumes: they
  // end first. A save ended here leaves unsaved work files where they are.
  if (FSaveThread) endSaveThread();
  FScanThread.reset();
  if (FWorkVolumesLoaded) setUserSetting("WorkDirectories", Utils::wideToUtf8(FWorkDirectories.settingsString()));
  if (FWorkDirectoriesInUse) FWorkDirectories.removeWorkDirectories();
  FDeviceLists.clear();
  // The scan result's picture workers read work files: they stop before the
  // engine goes.
  FScanResult.reset();
  FEngine.reset();
  FBrands.clear();
  FDeviceIcons.reset();
  if (globalBaseController == this) globalBaseController = nullptr;
}

void VXBaseController::log(Log::ObjectLogger& /*logger*/) const {}

std::unique_ptr<VX::Korvex> VXBaseController::createEngine() { return std::make_unique<VX::Korvex>(); }

void VXBaseController::initialize() {
  // Files the program looks up come from its own folders, never from the
  // working directory, where anyone could plant one.
  addToSearchPath(applicationResourcePath());
  addToSearchPath(applicationExecutablePath());
  GUIController::initialize();

  FEngine = createEngine();
  // An OEM that suggests reassembly starts with it on: photos and movies the
  // file system stored in pieces are rebuilt unless the user turns it off.
  if (oem().valueExists("Settings/SuggestDefragScan") && oem()("Settings/SuggestDefragScan")->value().getBool())
    FEngine->setFragmentedEnabled(true);
  // 64 bits, then clamped: 4096 MiB would wrap to 0 in 32 bits.
  std::uint64_t cacheBytes = DeviceUtils::defaultCacheMemoryLimit;
  if (oem().valueExists("Settings/IOCacheMB")) {
    const std::int64_t mib = std::max<std::int64_t>(0, oem()("Settings/IOCacheMB")->value().getInteger());
    cacheBytes = std::min<std::uint64_t>(static_cast<std::uint64_t>(mib) << 20,
                                         std::numeric_limits<std::uint32_t>::max());
  }
  // Below half a mebibyte the engine refuses the size: the default instead,
  // never the engine's own idea of one.
  if (FEngine->setCacheMemoryLimit(static_cast<std::uint32_t>(cacheBytes)) != ErrorCodes::resOK) {
    LOG_WARNING << "Cache size of " << cacheBytes << " bytes refused, using " << DeviceUtils::defaultCacheMemoryLimit;
    if (FEngine->setCacheMemoryLimit(DeviceUtils::defaultCacheMemoryLimit) != ErrorCodes::resOK)
      LOG_ERROR << "Default cache size refused";
  }

  // The OEM file is checked at start-up to hold these sizes; a negative one
  // would wrap to a huge cache, so it counts as zero.
  auto oemSize = [this](const char* key) {
    return static_cast<std::uint32_t>(std::max<std::int64_t>(0, oem()(key)->value().getInteger()));
  };
  FScanResult = std::make_unique<ScanResult>(
      oemSize("Settings/ThumbCacheMB"), oemSize("UI/Config/Thumbnails/ImageWidth"),
      oemSize("UI/Config/Thumbnails/ImageHeight"), oemSize("Settings/PreviewCacheMB"),
      oemSize("UI/Config/Previews/MaxWidth"), oemSize("UI/Config/Previews/MaxHeight"),
      applicationExecutablePath() + "//VazArad");

  if (hasUserSetting("Language")) setLanguage(stringUserSetting("Language"));
  initExcludedFileTypes();
  initFileTypes();
  initMetaInfo();
  initBrands();
  applyFileTypeSelection();
  FPretendSaveErrors = oem()("Settings/PretendSaveErrors")->value().getBool();
  FPretendScratchErrors = oem()("Settings/PretendScratchErrors")->value().getBool();
  FDeviceIcons = std::make_unique<DeviceIcons>();
  FDeviceIcons->initFromOEM(*oem().group("UI/Config/DeviceList/Icons"));
}

void VXBaseController::initExcludedFileTypes() {
  if (!oem().valueExists("Settings/ExcludedFileTypes")) return;
  std::vector<std::string> pieces;
  Utils::split(oem()("Settings/ExcludedFileTypes")->value().getString(), ";, ", " \t", pieces);
  std::map<std::string, VX::EFileType> byName;
  for (std::uint32_t i = 0; i < FEngine->getFileTypeCount(); ++i) {
    const VX::EFileType type = FEngine->getFileType(i);
    byName.emplace(VX::fileTypeName(type), type);
  }
  for (const std::string& piece : pieces) {
    const auto found = byName.find(piece);
    if (found != byName.end())
      FExcludedFileTypes.insert(found->second);
    else
      LOG_ERROR << "Filetype " << piece << " in exclusion list, but filetype doesn't exist";
  }
}

void VXBaseController::initFileTypes() {
  // By category number, then by name.
  std::map<std::string, VX::EFileType> ordered;
  for (std::uint32_t i = 0; i < FEngine->getFileTypeCount(); ++i) {
    const VX::EFileType type = FEngine->getFileType(i);
    ordered.emplace(std::to_string(static_cast<unsigned>(VX::fileTypeCategory(type))) + " " + VX::fileTypeName(type),
                    type);
  }
  FFileTypes.clear();
  for (const auto& entry : ordered) FFileTypes.push_back(entry.second);
}

void VXBaseController::initMetaInfo() {
  FMetaInfo.assign(metaInfoTypeCount, {});
  const OEM::Group* top = oem().group("Settings/MetaInfo");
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

void VXBaseController::initBrands() {
  FBrands.clear();
  if (!oem().groupExists("Settings/Brands")) return;
  const OEM::Group* group = oem().group("Settings/Brands");
  std::map<std::string, std::unique_ptr<BrandDefinition>> bySortKey;
  for (int i = 0; i < group->valueCount(); ++i) {
    auto brand = std::make_unique<BrandDefinition>(*group->value(i), FFileTypes);
    const std::string key = brand->sortKey();
    bySortKey.emplace(key, std::move(brand));
  }
  for (auto& entry : bySortKey) FBrands.push_back(std::move(entry.second));
}

BrandDefinition* VXBaseController::brand(int index) const {
  if (index < 0 || index >= brandCount()) throw std::out_of_range("brand index");
  return FBrands[static_cast<std::size_t>(index)].get();
}

VX::EFileType VXBaseController::fileType(int index) const {
  if (index < 0 || index >= fileTypeCount()) throw std::out_of_range("file type index");
  return FFileTypes[static_cast<std::size_t>(index)];
}

// ---- Settings -------------------------------------------------------------

Configuration::Group& VXBaseController::settingsTree() { return hasConfiguration() ? config() : FMemorySettings; }

const Configuration::Group* VXBaseController::settingsTreeOrNull() const {
  return hasConfiguration() ? &const_cast<VXBaseController*>(this)->config() : &FMemorySettings;
}

int VXBaseController::integerUserSetting(const std::string& key) const {
  return Application::SettingsAccess(settingsTreeOrNull(), hasOEM() ? &oem() : nullptr).integerSetting(key, 0);
}

std::string VXBaseController::stringUserSetting(const std::string& key) const {
  return Application::SettingsAccess(settingsTreeOrNull(), hasOEM() ? &oem() : nullptr).stringSetting(key, "");
}

bool VXBaseController::hasUserSetting(const std::string& key) const {
  return settingsTreeOrNull()->hasValue(key);
}

void VXBaseController::setUserSetting(const std::string& key, int value) { settingsTree().value(key)->set(value); }

void VXBaseController::setUserSetting(const std::string& key, const std::string& value) {
  settingsTree().value(key)->set(value);
}

// ---- Language -------------------------------------------------------------

void VXBaseController::setLanguage(const std::string& id) {
  if (!hasTranslationManager() || id == translations().currentLanguage()) return;
  if (!translations().setLanguage(id)) return;
  setUserSetting("Language", id);
  issueEventTranslationChanged();
}

// ---- File types and categories -------------------------------------------

bool VXBaseController::isFileTypeEnabled(VX::EFileType type) const { return FEngine->isFileTypeEnabled(type); }

void VXBaseController::setFileTypeEnabled(VX::EFileType type, bool on) {
  FEngine->setFileTypeEnabled(type, on && !isFileTypeExcluded(type));
}

void VXBaseController::applyFileTypeSelection() {
  const BrandDefinition* selected = findBrand(selectedBrandName());
  if (selected) {
    for (const VX::EFileType type : FFileTypes) setFileTypeEnabled(type, false);
    selected->enableFileTypes(true, [this](VX::EFileType type, bool on) { setFileTypeEnabled(type, on); });
  } else {
    for (const VX::EFileType type : FFileTypes) setFileTypeEnabled(type, true);
  }
  for (const VX::EFileType type : FFileTypes)
    if (!isCategoryEnabled(dataTypeCategory(VX::fileTypeCategory(type)))) setFileTypeEnabled(type, false);
}

void VXBaseController::setFragmentedEnabled(bool on) { FEngine->setFragmentedEnabled(on); }
bool VXBaseController::isFragmentedEnabled() const { return FEngine->isFragmentedEnabled(); }

void VXBaseController::setFileSystemScanEnabled(bool on) { setUserSetting("EnabledFileSystemScan", on ? 1 : 0); }
bool VXBaseController::isFileSystemScanEnabled() const { return integerUserSetting("EnabledFileSystemScan") != 0; }

void VXBaseController::setCategoryEnabled(int category, bool on) {
  const auto bit = std::uint32_t{1} << (static_cast<unsigned>(category) % 32);
  auto value = static_cast<std::uint32_t>(integerUserSetting("EnabledDataTypeCategories"));
  value = on ? (value | bit) : (value & ~bit);
  setUserSetting("EnabledDataTypeCategories", static_cast<int>(value));
  categoriesChanged();
}

bool VXBaseController::isCategoryEnabled(int category) const {
  const auto bit = std::uint32_t{1} << (static_cast<unsigned>(category) % 32);
  return (static_cast<std::uint32_t>(integerUserSetting("EnabledDataTypeCategories")) & bit) != 0;
}

bool VXBaseController::anyCategoryEnabled() const { return integerUserSetting("EnabledDataTypeCategories") != 0; }

int VXBaseController::dataTypeCategory(VX::EFileCategory category) {
  switch (category) {
    case FileInf::fcImage: return 0;
    case FileInf::fcVideo: return 1;
    case FileInf::fcAudio: return 2;
    default: return 3;
  }
}

std::string VXBaseController::categoryName(int category) {
  return category >= 0 && category < categoryCount ? categoryNames[category] : "None";
}

int VXBaseController::categoryFromName(const std::string& name) {
  for (int i = 0; i < categoryCount; ++i)
    if (name == categoryNames[i]) return i;
  return -1;
}

// ---- Brands ---------------------------------------------------------------

BrandDefinition* VXBaseController::findBrand(const std::string& name) const {
  for (const auto& brand : FBrands)
    if (brand->brandName() == name) return brand.get();
  return nullptr;
}

void VXBaseController::setSelectedBrand(const std::string& name) {
  setUserSetting("SelectedBrand", findBrand(name) ? name : std::string());
  selectedBrandChanged();
}

std::string VXBaseController::selectedBrandName() {
  const std::string name = stringUserSetting("SelectedBrand");
  if (findBrand(name)) return name;
  if (!name.empty() || hasUserSetting("SelectedBrand")) setUserSetting("SelectedBrand", std::string());
  return {};
}

std::shared_ptr<const Image::ImageData> VXBaseController::brandImage(const std::string& name) const {
  const std::string path = "UI/Graphics/Brands/" + name;
  if (!findBrand(name) || !oem().valueExists(path)) return emptyPicture();
  return pictureFromOEM(*oem()(path));
}

// ---- Destination ----------------------------------------------------------

bool VXBaseController::isCustomerFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

std::string VXBaseController::defaultSaveDirectory() {
  const char* home = std::getenv("HOME");
  return std::string(home ? home : ".") + "/" + expand("Generic.SaveDirectory", Translation::VariableSet());
}

std::string VXBaseController::saveDirectory() const {
  auto* self = const_cast<VXBaseController*>(this);
  const std::string customer = Utils::wideToUtf8(FCustomerName);
  if (!FCustomerName.empty()) {
    if (isCustomerFolderName(customer)) return self->defaultSaveDirectory() + "\\" + customer;
    LOG_ERROR << "Customer name '" << customer << "' is not a folder name; saving to the default folder";
    return self->defaultSaveDirectory();
  }
  if (FChosenSaveDirectory) return *FChosenSaveDirectory;
  const std::string stored = stringUserSetting("SaveDir");
  return stored.empty() ? self->defaultSaveDirectory() : stored;
}

void VXBaseController::setSaveDirectory(const std::string& path) {
  FChosenSaveDirectory = path;
  // A full disk may have room again next time; a folder that refuses files
  // would only be refused again.
  const ErrorCodes::EResult usable = checkDestination(path, 0, FDestinationProbe);
  if (usable == ErrorCodes::resOK || usable == ErrorCodes::resOutOfSpace)
    setUserSetting("SaveDir", path == defaultSaveDirectory() ? std::string() : path);
  else
    LOG_WARNING << "Not keeping " << path << " in the settings: " << ErrorCodes::resultAsString(usable);
  saveDirectoryChanged();
}

std::string VXBaseController::categorySaveDirectory(int category) {
  if (category == -1) return {};
  if (!oem().valueExists("Settings/CategorySaveDirectories") ||
      !oem()("Settings/CategorySaveDirectories")->value().getBool())
    return {};
  const std::string id = "Generic.CategorySaveDirectory" + categoryName(category);
  if (hasTranslationManager() && translations().hasString(id)) return expand(id, Translation::VariableSet());
  return categoryName(category);
}

std::string VXBaseController::targetDirectory(int category) {
  std::string path = saveDirectory() + "/" + FSessionFolder;
  const std::string categoryFolder = categorySaveDirectory(category);
  if (!categoryFolder.empty()) path += "/" + categoryFolder;
  Files::normalizeSeparators(path);
  return path;
}

// ---- Meta information ------------------------------------------------------

const std::vector<FileInf::EFileInfoElement>& VXBaseController::metaInfoElements(VX::EFileType type) const {
  static const std::vector<FileInf::EFileInfoElement> none;
  const auto index = static_cast<std::size_t>(type);
  return index < FMetaInfo.size() ? FMetaInfo[index] : none;
}

void VXBaseController::metaInfo(const FileInf::FileInformation& info,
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
    lines.emplace_back(expandw(prefix + ".Label", vars), expandw(prefix + ".Value", vars));
  }
}

void VXBaseController::sortedGroupValues(const OEM::Group* group,
                                         std::list<std::pair<std::string, const OEM::Value*>>& out) {
  std::map<std::string, std::pair<std::string, const OEM::Value*>> byName;
  for (int i = 0; i < group->valueCount(); ++i) {
    const OEM::Value* value = group->value(i);
    if (value->name().find(' ') == std::string::npos) continue;
    byName.emplace(value->name(), std::make_pair(nameWithoutNumberPrefix(value->name()), value));
  }
  for (const auto& entry : byName) out.push_back(entry.second);
}

}  // namespace VXApp
