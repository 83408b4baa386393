#include "FileSystems/Ntfs/NtfsRunList.h"

namespace FileSystems {

using ErrorCodes::EResult;

EResult decodeNtfsRunList(std::span<const std::uint8_t> bytes, std::uint64_t firstVcn, std::uint64_t clusterCount,
                          std::vector<NtfsRun>& runs) {
  std::size_t pos = 0;
  std::uint64_t vcn = firstVcn;
  std::int64_t lcn = 0;
  while (pos < bytes.size()) {
    const std::uint8_t header = bytes[pos];
    if (header == 0) return ErrorCodes::resOK;
    const unsigned lengthBytes = header & 0x0F;
    const unsigned offsetBytes = header >> 4;
    if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8 || bytes.size() - pos - 1 < lengthBytes + offsetBytes)
      return ErrorCodes::resCorruptedFileSystem;
    ++pos;
    std::uint64_t length = 0;
    for (unsigned i = 0; i < lengthBytes; ++i) length |= std::uint64_t{bytes[pos + i]} << (8 * i);
    pos += lengthBytes;
    if (length == 0 || length > clusterCount) return ErrorCodes::resCorruptedFileSystem;
    NtfsRun run;
    run.Vcn = vcn;
    run.Length = length;
    if (offsetBytes == 0) {
      run.Sparse = true;
    } else {
      std::uint64_t delta = 0;
      for (unsigned i = 0; i < offsetBytes; ++i) delta |= std::uint64_t{bytes[pos + i]} << (8 * i);
      pos += offsetBytes;
      if (offsetBytes < 8 && (delta >> (8 * offsetBytes - 1)) != 0) delta |= ~std::uint64_t{0} << (8 * offsetBytes);
      std::int64_t next = 0;
      if (__builtin_add_overflow(lcn, static_cast<std::int64_t>(delta), &next) || next < 0 ||
          static_cast<std::uint64_t>(next) >= clusterCount || length > clusterCount - static_cast<std::uint64_t>(next))
        return ErrorCodes::resCorruptedFileSystem;
      lcn = next;
      run.Lcn = static_cast<std::uint64_t>(lcn);
    }
    if (__builtin_add_overflow(vcn, length, &vcn)) return ErrorCodes::resCorruptedFileSystem;
    runs.push_back(run);
  }
  return ErrorCodes::resCorruptedFileSystem;
}

}  // namespace FileSystems
