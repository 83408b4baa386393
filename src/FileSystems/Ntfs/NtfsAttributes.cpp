#include "FileSystems/Ntfs/NtfsAttributes.h"

#include "Foundation/UnicodeConversion.h"

#include <cstring>

namespace FileSystems {

using ErrorCodes::EResult;

namespace {

template <typename T>
T attributeField(std::span<const std::uint8_t> b, std::size_t at) {
  T value;
  std::memcpy(&value, b.data() + at, sizeof(T));
  return value;
}

constexpr std::size_t kResidentHeader = 0x18;
constexpr std::size_t kNonResidentHeader = 0x40;

NtfsTimes timesAt(std::span<const std::uint8_t> b, std::size_t at) {
  NtfsTimes t;
  t.Created = attributeField<std::uint64_t>(b, at);
  t.Modified = attributeField<std::uint64_t>(b, at + 8);
  t.Accessed = attributeField<std::uint64_t>(b, at + 24);
  return t;
}

}  // namespace

EResult walkNtfsAttributes(std::span<const std::uint8_t> record, const NtfsRecordHeader& header,
                           const std::function<void(const NtfsAttribute&)>& visit) {
  const std::size_t end = std::min<std::size_t>(header.UsedSize, record.size());
  std::size_t pos = header.FirstAttribute;
  while (pos + 4 <= end) {
    const std::uint32_t type = attributeField<std::uint32_t>(record, pos);
    if (type == ntfsEnd) return ErrorCodes::resOK;
    if (end - pos < kResidentHeader) return ErrorCodes::resCorruptedFileSystem;
    const std::uint32_t length = attributeField<std::uint32_t>(record, pos + 4);
    if (length < kResidentHeader || length % 8 != 0 || length > end - pos) return ErrorCodes::resCorruptedFileSystem;
    const std::span<const std::uint8_t> a = record.subspan(pos, length);
    NtfsAttribute attribute;
    attribute.Type = type;
    attribute.NonResident = a[8] != 0;
    attribute.Named = a[9] != 0;
    attribute.Flags = attributeField<std::uint16_t>(a, 0x0C);
    if (attribute.Named) {
      const std::size_t nameOffset = attributeField<std::uint16_t>(a, 0x0A);
      const std::size_t nameBytes = std::size_t{a[9]} * 2;
      if (nameOffset <= length && nameBytes <= length - nameOffset) attribute.Name = a.subspan(nameOffset, nameBytes);
    }
    if (!attribute.NonResident) {
      const std::uint32_t valueLength = attributeField<std::uint32_t>(a, 0x10);
      const std::uint16_t valueOffset = attributeField<std::uint16_t>(a, 0x14);
      if (valueOffset > length || valueLength > length - valueOffset) return ErrorCodes::resCorruptedFileSystem;
      attribute.Value = a.subspan(valueOffset, valueLength);
    } else {
      if (length < kNonResidentHeader) return ErrorCodes::resCorruptedFileSystem;
      attribute.FirstVcn = attributeField<std::uint64_t>(a, 0x10);
      attribute.LastVcn = attributeField<std::uint64_t>(a, 0x18);
      const std::uint16_t runsOffset = attributeField<std::uint16_t>(a, 0x20);
      const std::uint16_t unit = attributeField<std::uint16_t>(a, 0x22);
      attribute.CompressionUnitShift = unit <= 16 ? unit : 0;
      attribute.AllocatedSize = attributeField<std::uint64_t>(a, 0x28);
      attribute.DataSize = attributeField<std::uint64_t>(a, 0x30);
      attribute.InitializedSize = attributeField<std::uint64_t>(a, 0x38);
      if (runsOffset < kNonResidentHeader || runsOffset > length) return ErrorCodes::resCorruptedFileSystem;
      attribute.Runs = a.subspan(runsOffset);
    }
    visit(attribute);
    pos += length;  // length >= a header: the walk advances
  }
  // No end marker before the used size: damage, but what was read stays.
  return ErrorCodes::resCorruptedFileSystem;
}

std::optional<NtfsStandardInformation> parseNtfsStandardInformation(std::span<const std::uint8_t> value) {
  if (value.size() < 0x24) return std::nullopt;
  NtfsStandardInformation info;
  info.Times = timesAt(value, 0);
  info.FileAttributes = attributeField<std::uint32_t>(value, 0x20);
  return info;
}

std::optional<NtfsFileName> parseNtfsFileName(std::span<const std::uint8_t> value) {
  if (value.size() < 0x42) return std::nullopt;
  NtfsFileName name;
  name.Parent = ntfsReference(attributeField<std::uint64_t>(value, 0));
  name.Times = timesAt(value, 0x08);
  const std::size_t units = value[0x40];
  name.Namespace = value[0x41];
  if (units == 0 || 0x42 + 2 * units > value.size()) return std::nullopt;
  name.Name = ntfsNameToUtf8(value.subspan(0x42), units);
  return name;
}

std::vector<NtfsAttributeListEntry> parseNtfsAttributeList(std::span<const std::uint8_t> value) {
  std::vector<NtfsAttributeListEntry> entries;
  std::size_t pos = 0;
  while (value.size() - pos >= 0x1A) {
    const std::uint16_t length = attributeField<std::uint16_t>(value, pos + 4);
    if (length < 0x1A || length > value.size() - pos) break;
    NtfsAttributeListEntry entry;
    entry.Type = attributeField<std::uint32_t>(value, pos);
    entry.FirstVcn = attributeField<std::uint64_t>(value, pos + 8);
    entry.Record = ntfsReference(attributeField<std::uint64_t>(value, pos + 0x10));
    entries.push_back(entry);
    pos += length;
  }
  return entries;
}

std::string ntfsNameToUtf8(std::span<const std::uint8_t> utf16, std::size_t units) {
  std::u16string text;
  units = std::min(units, utf16.size() / 2);
  text.reserve(units);
  for (std::size_t i = 0; i < units; ++i)
    text.push_back(static_cast<char16_t>(utf16[2 * i] | utf16[2 * i + 1] << 8));
  return Utils::utf16ToUtf8(text);
}

}  // namespace FileSystems
