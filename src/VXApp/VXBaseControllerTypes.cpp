#include "VXApp/VXBaseController.h"

#include "VXApp/TypeChoice.h"

#include <stdexcept>

// The type and brand choice, forwarded to TypeChoice; the wizard's hooks
// follow each change. Before initialize there are no types and no brands.
namespace VXApp {

int VXBaseController::brandCount() const { return FTypes ? FTypes->brandCount() : 0; }

BrandDefinition* VXBaseController::brand(int index) const {
  if (!FTypes) throw std::out_of_range("brand index");
  return FTypes->brand(index);
}

int VXBaseController::fileTypeCount() const { return FTypes ? FTypes->fileTypeCount() : 0; }

VX::EFileType VXBaseController::fileType(int index) const {
  if (!FTypes) throw std::out_of_range("file type index");
  return FTypes->fileType(index);
}

bool VXBaseController::isFileTypeEnabled(VX::EFileType type) const { return FTypes->isEnabled(type); }
void VXBaseController::setFileTypeEnabled(VX::EFileType type, bool on) { FTypes->setEnabled(type, on); }
void VXBaseController::applyFileTypeSelection() { FTypes->applySelection(); }
void VXBaseController::setFragmentedEnabled(bool on) { FTypes->setFragmentedEnabled(on); }
bool VXBaseController::isFragmentedEnabled() const { return FTypes->isFragmentedEnabled(); }

void VXBaseController::setFileSystemScanEnabled(bool on) { FTypes->setFileSystemScanEnabled(on); }
bool VXBaseController::isFileSystemScanEnabled() const { return FTypes->isFileSystemScanEnabled(); }

void VXBaseController::setCategoryEnabled(int category, bool on) {
  FTypes->setCategoryEnabled(category, on);
  categoriesChanged();
}

bool VXBaseController::isCategoryEnabled(int category) const { return FTypes->isCategoryEnabled(category); }
bool VXBaseController::anyCategoryEnabled() const { return FTypes->anyCategoryEnabled(); }

BrandDefinition* VXBaseController::findBrand(const std::string& name) const {
  return FTypes ? FTypes->findBrand(name) : nullptr;
}

void VXBaseController::setSelectedBrand(const std::string& name) {
  FTypes->setSelectedBrand(name);
  selectedBrandChanged();
}

std::string VXBaseController::selectedBrandName() { return FTypes->selectedBrandName(); }

std::shared_ptr<const Image::ImageData> VXBaseController::brandImage(const std::string& name) const {
  return FTypes->brandImage(name);
}

void VXBaseController::metaInfo(const FileInf::FileInformation& info,
                                std::vector<std::pair<std::wstring, std::wstring>>& lines) {
  FTypes->metaInfo(info, lines);
}

const std::vector<FileInf::EFileInfoElement>& VXBaseController::metaInfoElements(VX::EFileType type) const {
  static const std::vector<FileInf::EFileInfoElement> none;
  return FTypes ? FTypes->metaInfoElements(type) : none;
}

}  // namespace VXApp
