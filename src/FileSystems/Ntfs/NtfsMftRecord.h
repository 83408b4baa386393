#pragma once

#include "Foundation/ErrorCodes.h"

#include <cstdint>
#include <span>

namespace FileSystems {

// An MFT reference: the record's number (48 bits) and the sequence number
// it had when the reference was made.
struct NtfsReference {
  std::uint64_t Record = 0;
  std::uint16_t Sequence = 0;
};
NtfsReference ntfsReference(std::uint64_t raw);

// The header of one MFT record ("FILE"), after its fixups were undone.
struct NtfsRecordHeader {
  std::uint16_t Sequence = 0;
  std::uint16_t Flags = 0;  // ntfsRecordInUse, ntfsRecordDirectory
  std::uint16_t FirstAttribute = 0;
  std::uint32_t UsedSize = 0;  // checked: within the record, past the first attribute
  NtfsReference Base;          // Record 0 for a base record
  bool inUse() const;
  bool isDirectory() const;
  bool isExtension() const { return Base.Record != 0; }
};
inline constexpr std::uint16_t ntfsRecordInUse = 0x0001;
inline constexpr std::uint16_t ntfsRecordDirectory = 0x0002;

// Undoes the update-sequence fixups of one record in place: the last two
// bytes of every 512-byte stride must hold the sequence number and get back
// the bytes the array saved. resNotFound when the record is not "FILE"
// (never written, or overwritten), resCorruptedFileSystem when the fixups or
// the header do not hold (a torn or damaged record); the bytes may then be
// partly changed. `record.size()` is the record size (a multiple of 512).
[[nodiscard]] ErrorCodes::EResult applyNtfsFixups(std::span<std::uint8_t> record);

// The header of a fixed-up record; resCorruptedFileSystem when its offsets
// do not fit the record.
[[nodiscard]] ErrorCodes::EResult readNtfsRecordHeader(std::span<const std::uint8_t> record,
                                                       NtfsRecordHeader& header);

}  // namespace FileSystems
