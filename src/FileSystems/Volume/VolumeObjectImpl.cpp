#include "FileSystems/Volume/VolumeObjectImpl.h"

#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "Foundation/Log.h"

#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace FileSystems {

VolumeObjectImpl::VolumeObjectImpl(VolumeImpl* volume, bool isDirectory)
    : FVolume(volume), FIsDirectory(isDirectory) {
  if (FVolume != nullptr) FVolume->registerObject(this);
}

VolumeObjectImpl::~VolumeObjectImpl() {
  if (FVolume != nullptr) FVolume->unregisterObject(this);
  // A disk may nest folders thousands deep: the subtree is taken apart here,
  // each object deleted only once it holds no children, so destruction never
  // recurses.
  std::vector<std::unique_ptr<VolumeObjectImpl>> pending;
  if (FChildren)
    for (std::unique_ptr<VolumeObjectImpl>& child : *FChildren) pending.push_back(std::move(child));
  FChildren.reset();
  while (!pending.empty()) {
    std::unique_ptr<VolumeObjectImpl> object = std::move(pending.back());
    pending.pop_back();
    if (object->FChildren)
      for (std::unique_ptr<VolumeObjectImpl>& child : *object->FChildren) pending.push_back(std::move(child));
    object->FChildren.reset();
  }
}

const std::vector<std::uint8_t>& VolumeObjectImpl::residentData() const {
  static const std::vector<std::uint8_t> none;
  return FExtras ? FExtras->ResidentData : none;
}

const std::vector<DataRun>& VolumeObjectImpl::dataRuns() const {
  static const std::vector<DataRun> none;
  return FExtras ? FExtras->DataRuns : none;
}

VolumeObjectImpl::Extras& VolumeObjectImpl::extras() {
  if (!FExtras) FExtras = std::make_unique<Extras>();
  return *FExtras;
}

void VolumeObjectImpl::setResidentData(std::vector<std::uint8_t> data) {
  extras().IsResident = true;
  FExtras->ResidentData = std::move(data);
}

VolumeObjectImpl* VolumeObjectImpl::child(unsigned index) const {
  if (!FChildren) throw std::out_of_range("VolumeObjectImpl::child");
  return FChildren->at(index).get();
}

void VolumeObjectImpl::setName(std::string_view name) { FName = FVolume->keepText(name); }

void VolumeObjectImpl::setAlternativeName(std::string_view name) {
  FAlternativeName = FVolume->keepText(name);
}

void VolumeObjectImpl::addChild(VolumeObjectImpl* child) {
  child->FParent = this;
  if (!FChildren) FChildren = std::make_unique<Children>();
  FChildren->emplace_back(child);
}

void VolumeObjectImpl::adoptChildren(VolumeObjectImpl& other) {
  if (&other == this) return;
  if (!other.FChildren) return;
  const std::unique_ptr<Children> moved = std::move(other.FChildren);
  for (std::unique_ptr<VolumeObjectImpl>& child : *moved) addChild(child.release());
}

void VolumeObjectImpl::debugPrint(unsigned depth) const {
  // Nothing to walk when no sink keeps a debug line: every call site passes
  // the global level, so only the sink can tell, and a volume of many files
  // would be walked for nothing after every file-system pass. The walk keeps
  // its own stack, since a folder tree may be deeper than the thread's.
  if (Log::globalLevel > Log::llDebug || !Log::recordWanted(Log::llDebug)) return;
  std::vector<std::pair<const VolumeObjectImpl*, unsigned>> pending{{this, depth}};
  while (!pending.empty()) {
    const auto [object, level] = pending.back();
    pending.pop_back();
    VX_LOG_LINE_AT(::Log::llDebug).setLoggingInstance(*object) << "";
    if (object->FChildren)
      for (auto child = object->FChildren->rbegin(); child != object->FChildren->rend(); ++child)
        pending.emplace_back(child->get(), level + 1);
  }
}

void VolumeObjectImpl::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "Name", std::string(FName));
  Log::logField(logger, "AlternativeName", std::string(FAlternativeName));
  Log::logField(logger, "Size", FSize);
  Log::logField(logger, "IsDirectory", FIsDirectory);
  Log::logField(logger, "Deleted", FIsDeleted);
  Log::logField(logger, "Score", FScore);
  Log::logField(logger, "ContainerLocation", FContainerLocation);
  Log::logField(logger, "DataLocation", FDataLocation);
  Log::logField(logger, "DuplicateOfSet", FDuplicateOf != nullptr);
}

std::ostream& operator<<(std::ostream& stream, const VolumeObjectImpl& object) {
  stream << "'" << object.name() << "'";
  if (!object.alternativeName().empty()) stream << "/'" << object.alternativeName() << "'";
  stream << " Size " << object.size() << " Type " << (object.isDirectory() ? "D" : "F") << " Deleted "
         << (object.isDeleted() ? "true" : "false") << " Score " << object.score() << " ContainerSector "
         << object.containerLocation() / 512 << " DataSector " << object.dataLocation() / 512;
  // A chain of duplicates is followed only as far as it is no loop.
  const VolumeObjectImpl* original = object.duplicateOf();
  unsigned depth = 0;
  for (; original != nullptr && original != &object && depth < 64; original = original->duplicateOf(), ++depth) {
    stream << " [Duplicate of '" << original->name() << "'";
    if (!original->alternativeName().empty()) stream << "/'" << original->alternativeName() << "'";
    stream << " Size " << original->size() << " Type " << (original->isDirectory() ? "D" : "F") << " Deleted "
           << (original->isDeleted() ? "true" : "false") << " Score " << original->score() << " ContainerSector "
           << original->containerLocation() / 512 << " DataSector " << original->dataLocation() / 512;
  }
  for (unsigned i = 0; i < depth; ++i) stream << "]";
  return stream;
}

}  // namespace FileSystems
