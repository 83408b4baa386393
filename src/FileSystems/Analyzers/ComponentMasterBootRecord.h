#pragma once

#include "FileSystems/Analyzers/Component.h"

namespace FileSystems {

// A master boot record and its partition table. Partition ranges are relative
// to the MBR's own sector; the EBRs of its extended partitions are related
// components.
class ComponentMasterBootRecord : public Component {
 public:
  struct PartitionInfo {
    Utils::Extent Extent;
    std::uint32_t Type = 0;
    bool Active = false;
    void log(Log::ObjectLogger& logger) const;
  };

  explicit ComponentMasterBootRecord(std::uint64_t sector);

  void addPartition(const Utils::Extent& range, unsigned type, bool active);
  unsigned partitionCount() const { return static_cast<unsigned>(FPartitions.size()); }
  // Both throw std::out_of_range for an index at or past the count.
  std::uint32_t partitionType(unsigned index) const;
  const Utils::Extent& partitionSectorRange(unsigned index) const;

  void print(std::ostream& stream) const override;
  void log(Log::ObjectLogger& logger) const override;

 private:
  std::vector<PartitionInfo> FPartitions;
};

// One extended boot record of an extended partition's chain; its logical
// partition is relative to the MBR's sector.
class ComponentExtendedBootRecord : public Component {
 public:
  explicit ComponentExtendedBootRecord(std::uint64_t sector);

  // Replaces what an earlier call stored.
  void setPartition(const Utils::Extent& range, unsigned type);
  std::uint32_t partitionType() const { return FType; }
  const Utils::Extent& partitionSectorRange() const { return FPartitionExtent; }

  void print(std::ostream& stream) const override;
  void log(Log::ObjectLogger& logger) const override;

 private:
  Utils::Extent FPartitionExtent;
  std::uint32_t FType = 0;
};

}  // namespace FileSystems
