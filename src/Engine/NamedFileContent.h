#pragma once

// A named file whose bytes are not simply its runs on the device, read in
// order: data its file system keeps in its own metadata (an NTFS resident
// $DATA), runs with holes (sparse pieces read as zeros), and NTFS compressed
// data (LZNT1, one compression unit at a time). The writer thread writes such
// a file from its plan; every other file is copied run by run as before.
// Internal to the engine.

#include "Foundation/ErrorCodes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace FileSystems {
class VolumeObject;
}

namespace VX {

class FileWriter;

// One compression unit of LZNT1 data into `out`: resOK with `produced`
// bytes, or a result code for malformed input; never reads or writes out of
// bounds. The file system library's decoder in the scan; a test's double in
// tests.
using Lznt1UnitDecoder = ErrorCodes::EResult (*)(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                                                 std::size_t& produced);

// The decoder the engine uses: the file system library's, where it is built
// in; null otherwise (every compressed unit is then damaged).
Lznt1UnitDecoder engineLznt1Decoder();

// The largest compression unit taken: NTFS compresses only with clusters of
// up to 4 KiB, in units of 16 clusters (64 KiB). A larger unit is a damaged
// or hostile entry, and its data is not decoded.
inline constexpr std::uint32_t maxCompressionUnit = 1u << 20;

struct NamedFileContent {
  // Device byte offsets. A sparse piece reads as Length zeros; so does a
  // missing one (named outside its volume or the device), which also makes
  // the file damaged.
  struct Run {
    std::uint64_t Offset = 0;
    std::uint64_t Length = 0;
    bool Sparse = false;
    bool Missing = false;
  };
  // The file's logical size: what is written.
  std::uint64_t Size = 0;
  bool Resident = false;
  std::vector<std::uint8_t> ResidentData;
  std::vector<Run> Runs;
  // Bytes in a compression unit; 0 when the runs hold the data as it reads.
  std::uint32_t CompressionUnit = 0;
};

// The plan of a file whose data is not just its extents, or null when the
// extents say it all (FAT, exFAT, plain NTFS data). `volumeStart`: the
// device byte offset of the file system's first byte; `volumeLength`: the
// bytes of the file system that lie on the device.
std::shared_ptr<const NamedFileContent> namedFileContent(const FileSystems::VolumeObject& file,
                                                         std::uint64_t volumeStart, std::uint64_t volumeLength);

// Where the writer reads the device: `length` bytes at a device offset into
// `out`; false when they cannot be read (outside the scanned data).
class ContentSource {
 public:
  virtual ~ContentSource() = default;
  [[nodiscard]] virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

struct ContentWriteOutcome {
  // False: the source or the writer failed, or the copy was cancelled; the
  // file is then aborted.
  bool Written = false;
  // Units that did not decode, and pieces that lay outside the device: zeros
  // in the file, which is damaged. Never a reason to fail the scan.
  std::uint64_t DamagedUnits = 0;
};

// Writes the file's `content.Size` bytes into `writer` (without finish or
// abort). Reads and holds at most one compression unit (or 1 MiB) at a time.
// `cancel` is polled between pieces.
ContentWriteOutcome writeNamedFileContent(const NamedFileContent& content, ContentSource& source, FileWriter& writer,
                                          Lznt1UnitDecoder decoder, const std::atomic<bool>& cancel);

}  // namespace VX
