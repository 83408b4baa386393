#include "FileSystems/Volume/VolumeObject.h"

#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObjectImpl.h"

namespace FileSystems {

namespace {

VolumeObject* faceOf(VolumeObjectImpl* impl) { return impl != nullptr ? impl->publicObject() : nullptr; }
const char* textOrNull(std::string_view text) { return text.empty() ? nullptr : text.data(); }

}  // namespace

Volume* VolumeObject::volume() { return FImpl->volume() != nullptr ? FImpl->volume()->publicObject() : nullptr; }
const Volume* VolumeObject::volume() const {
  return FImpl->volume() != nullptr ? FImpl->volume()->publicObject() : nullptr;
}
unsigned VolumeObject::childCount() const { return FImpl->childCount(); }
VolumeObject* VolumeObject::child(unsigned index) { return FImpl->child(index)->publicObject(); }
const VolumeObject* VolumeObject::child(unsigned index) const { return FImpl->child(index)->publicObject(); }
VolumeObject* VolumeObject::parent() const { return faceOf(FImpl->parent()); }
const char* VolumeObject::name() const { return textOrNull(FImpl->name()); }
const char* VolumeObject::alternativeName() const { return textOrNull(FImpl->alternativeName()); }
std::uint64_t VolumeObject::size() const { return FImpl->size(); }
bool VolumeObject::isDirectory() const { return FImpl->isDirectory(); }
bool VolumeObject::isRegularFile() const { return FImpl->isRegularFile(); }
bool VolumeObject::isDeleted() const { return FImpl->isDeleted(); }
const Utils::SystemTime& VolumeObject::createTime() const { return FImpl->createTime(); }
const Utils::SystemTime& VolumeObject::modifyTime() const { return FImpl->modifyTime(); }
const Utils::SystemTime& VolumeObject::accessTime() const { return FImpl->accessTime(); }
float VolumeObject::score() const { return FImpl->score(); }
const Utils::ExtentList& VolumeObject::extentList() const { return FImpl->extentList(); }
bool VolumeObject::isDataGuessed() const { return FImpl->isDataGuessed(); }
VolumeObject* VolumeObject::duplicateOf() const { return faceOf(FImpl->duplicateOf()); }
std::uint64_t VolumeObject::entryNumber() const { return FImpl->entryNumber(); }
bool VolumeObject::isResident() const { return FImpl->isResident(); }
const std::vector<std::uint8_t>& VolumeObject::residentData() const { return FImpl->residentData(); }
const std::vector<DataRun>& VolumeObject::dataRuns() const { return FImpl->dataRuns(); }
std::uint32_t VolumeObject::compressionUnit() const { return FImpl->compressionUnit(); }
bool VolumeObject::isEncrypted() const { return FImpl->isEncrypted(); }

}  // namespace FileSystems
