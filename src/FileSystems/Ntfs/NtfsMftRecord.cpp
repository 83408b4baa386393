#include "FileSystems/Ntfs/NtfsMftRecord.h"

#include <cstring>

namespace FileSystems {

using ErrorCodes::EResult;

namespace {

constexpr std::size_t kFixupStride = 512;

std::uint16_t recordU16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

NtfsReference ntfsReference(std::uint64_t raw) {
  return {raw & 0x0000FFFFFFFFFFFFull, static_cast<std::uint16_t>(raw >> 48)};
}

bool NtfsRecordHeader::inUse() const { return (Flags & ntfsRecordInUse) != 0; }
bool NtfsRecordHeader::isDirectory() const { return (Flags & ntfsRecordDirectory) != 0; }

EResult applyNtfsFixups(std::span<std::uint8_t> record) {
  if (record.size() < kFixupStride || record.size() % kFixupStride != 0) return ErrorCodes::resInvalidParameter;
  if (std::memcmp(record.data(), "FILE", 4) != 0) return ErrorCodes::resNotFound;
  const std::size_t arrayOffset = recordU16(record, 4);
  const std::size_t count = recordU16(record, 6);
  const std::size_t strides = record.size() / kFixupStride;
  // One entry for the sequence number, one per stride.
  if (count != strides + 1 || arrayOffset < 0x28 || arrayOffset % 2 != 0 || arrayOffset + 2 * count > kFixupStride - 2)
    return ErrorCodes::resCorruptedFileSystem;
  const std::uint8_t usn0 = record[arrayOffset];
  const std::uint8_t usn1 = record[arrayOffset + 1];
  for (std::size_t i = 0; i < strides; ++i) {
    const std::size_t tail = (i + 1) * kFixupStride - 2;
    if (record[tail] != usn0 || record[tail + 1] != usn1) return ErrorCodes::resCorruptedFileSystem;
  }
  for (std::size_t i = 0; i < strides; ++i) {
    const std::size_t tail = (i + 1) * kFixupStride - 2;
    record[tail] = record[arrayOffset + 2 * (i + 1)];
    record[tail + 1] = record[arrayOffset + 2 * (i + 1) + 1];
  }
  return ErrorCodes::resOK;
}

EResult readNtfsRecordHeader(std::span<const std::uint8_t> record, NtfsRecordHeader& header) {
  if (record.size() < 0x30) return ErrorCodes::resCorruptedFileSystem;
  header.Sequence = recordU16(record, 0x10);
  header.FirstAttribute = recordU16(record, 0x14);
  header.Flags = recordU16(record, 0x16);
  std::uint32_t used = 0;
  std::memcpy(&used, record.data() + 0x18, 4);
  std::uint64_t base = 0;
  std::memcpy(&base, record.data() + 0x20, 8);
  header.Base = ntfsReference(base);
  if (header.FirstAttribute < 0x28 || header.FirstAttribute % 8 != 0 || header.FirstAttribute >= record.size())
    return ErrorCodes::resCorruptedFileSystem;
  // A used size past the record is damage; the walk then stops at the
  // record's end (its end marker still ends it).
  header.UsedSize = used > record.size() || used < header.FirstAttribute ? static_cast<std::uint32_t>(record.size())
                                                                         : used;
  return ErrorCodes::resOK;
}

}  // namespace FileSystems
