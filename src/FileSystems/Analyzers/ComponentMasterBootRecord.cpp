#include "FileSystems/Analyzers/ComponentMasterBootRecord.h"

#include "Foundation/Log.h"

#include <ostream>
#include <stdexcept>

namespace FileSystems {

void ComponentMasterBootRecord::PartitionInfo::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "Extent", Extent);
  Log::logField(logger, "Type", Type);
  Log::logField(logger, "Active", Active);
}

ComponentMasterBootRecord::ComponentMasterBootRecord(std::uint64_t sector) : Component(ctMasterBootRecord) {
  setSingleSector(sector);
}

void ComponentMasterBootRecord::addPartition(const Utils::Extent& range, unsigned type, bool active) {
  FPartitions.push_back(PartitionInfo{range, type, active});
}

std::uint32_t ComponentMasterBootRecord::partitionType(unsigned index) const { return FPartitions.at(index).Type; }

const Utils::Extent& ComponentMasterBootRecord::partitionSectorRange(unsigned index) const {
  return FPartitions.at(index).Extent;
}

void ComponentMasterBootRecord::print(std::ostream& stream) const {
  stream << "MBR " << sectorRange() << ": ";
  for (std::size_t i = 0; i < FPartitions.size(); ++i) {
    if (i != 0) stream << ", ";
    const PartitionInfo& p = FPartitions[i];
    stream << "Part" << i << " at " << p.Extent << " type " << p.Type << " " << (p.Active ? "active" : "inactive");
  }
}

void ComponentMasterBootRecord::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "SectorRange", sectorRange());
  Log::logField(logger, "FPartitions", FPartitions);
}

ComponentExtendedBootRecord::ComponentExtendedBootRecord(std::uint64_t sector) : Component(ctExtendedBootRecord) {
  setSingleSector(sector);
}

void ComponentExtendedBootRecord::setPartition(const Utils::Extent& range, unsigned type) {
  FPartitionExtent = range;
  FType = type;
}

void ComponentExtendedBootRecord::print(std::ostream& stream) const {
  stream << "EBR " << sectorRange() << ": PartitionSectors " << FPartitionExtent << " PartitionType " << FType;
}

void ComponentExtendedBootRecord::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "SectorRange", sectorRange());
  Log::logField(logger, "FType", FType);
  Log::logField(logger, "FPartitionExtent", FPartitionExtent);
}

}  // namespace FileSystems
