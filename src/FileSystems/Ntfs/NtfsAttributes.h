#pragma once

#include "FileSystems/Ntfs/NtfsMftRecord.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace FileSystems {

enum ENtfsAttributeType : std::uint32_t {
  ntfsStandardInformation = 0x10,
  ntfsAttributeList = 0x20,
  ntfsFileName = 0x30,
  ntfsVolumeName = 0x60,
  ntfsData = 0x80,
  ntfsEnd = 0xFFFFFFFF,
};

inline constexpr std::uint16_t ntfsAttributeCompressed = 0x0001;
inline constexpr std::uint16_t ntfsAttributeEncrypted = 0x4000;
inline constexpr std::uint16_t ntfsAttributeSparse = 0x8000;

// One attribute of a record, its spans inside the record's bytes.
struct NtfsAttribute {
  std::uint32_t Type = 0;
  std::uint16_t Flags = 0;
  bool NonResident = false;
  bool Named = false;  // a named stream or index (not the file's data)
  // The name's UTF-16LE bytes; empty where it does not lie inside the
  // attribute.
  std::span<const std::uint8_t> Name;
  // Resident: the value.
  std::span<const std::uint8_t> Value;
  // Non-resident: the piece of the runlist this record holds.
  std::uint64_t FirstVcn = 0;
  std::uint64_t LastVcn = 0;
  std::span<const std::uint8_t> Runs;
  std::uint32_t CompressionUnitShift = 0;  // clusters per unit as a power of two; 0 none
  std::uint64_t AllocatedSize = 0;
  std::uint64_t DataSize = 0;
  std::uint64_t InitializedSize = 0;
};

// Calls `visit` for each attribute of a fixed-up record, in order, up to the
// end marker or the header's used size. Every attribute lies wholly inside
// the record and the walk advances by at least one header each step, so it
// ends. resOK when it reached the end marker, resCorruptedFileSystem when an
// attribute did not fit (those before it were visited).
[[nodiscard]] ErrorCodes::EResult walkNtfsAttributes(std::span<const std::uint8_t> record,
                                                    const NtfsRecordHeader& header,
                                                    const std::function<void(const NtfsAttribute&)>& visit);

// Times as FILETIME (100 ns since 1601).
struct NtfsTimes {
  std::uint64_t Created = 0;
  std::uint64_t Modified = 0;
  std::uint64_t Accessed = 0;
};

struct NtfsStandardInformation {
  NtfsTimes Times;
  std::uint32_t FileAttributes = 0;  // 0x4000: encrypted
};
std::optional<NtfsStandardInformation> parseNtfsStandardInformation(std::span<const std::uint8_t> value);

enum ENtfsNamespace : std::uint8_t { ntfsPosix = 0, ntfsWin32 = 1, ntfsDos = 2, ntfsWin32AndDos = 3 };

struct NtfsFileName {
  NtfsReference Parent;
  NtfsTimes Times;
  std::uint8_t Namespace = 0;
  std::string Name;  // UTF-8
};
std::optional<NtfsFileName> parseNtfsFileName(std::span<const std::uint8_t> value);

// One entry of an $ATTRIBUTE_LIST: where an attribute (or a piece of a
// non-resident one) lives.
struct NtfsAttributeListEntry {
  std::uint32_t Type = 0;
  std::uint64_t FirstVcn = 0;
  NtfsReference Record;
};
// The entries of a list's value; stops at the first entry that does not fit.
std::vector<NtfsAttributeListEntry> parseNtfsAttributeList(std::span<const std::uint8_t> value);

// UTF-16LE code units to UTF-8 (unpaired surrogates as U+FFFD).
std::string ntfsNameToUtf8(std::span<const std::uint8_t> utf16, std::size_t units);

}  // namespace FileSystems
