#include "Engine/NamedFileContent.h"

#include "Engine/FileWriter.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "Foundation/SaturatingMath.h"

#include "FileSystems/Ntfs/Lznt1.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace VX {

namespace {

// Plain runs are read in pieces of this size at most.
constexpr std::uint64_t contentReadPiece = std::uint64_t{1} << 20;
constexpr std::array<std::uint8_t, 64 * 1024> zeroBlock{};

bool writeBytes(FileWriter& writer, const std::uint8_t* data, std::uint64_t length) {
  while (length != 0) {
    const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, contentReadPiece));
    if (!writer.write(data, piece)) return false;
    data += piece;
    length -= piece;
  }
  return true;
}

bool writeZeros(FileWriter& writer, std::uint64_t length, const std::atomic<bool>& cancel) {
  while (length != 0) {
    if (cancel) return false;
    const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, zeroBlock.size()));
    if (!writer.write(zeroBlock.data(), piece)) return false;
    length -= piece;
  }
  return true;
}

// Appends one volume-relative piece as device runs: what lies past the
// volume's end is missing.
void addPiece(std::vector<NamedFileContent::Run>& runs, const FileSystems::DataRun& run, std::uint64_t volumeStart,
              std::uint64_t volumeLength) {
  if (run.Length == 0) return;
  if (run.Sparse) {
    runs.push_back({0, run.Length, true, false});
    return;
  }
  std::uint64_t inside = 0;
  if (run.Offset < volumeLength) inside = std::min(run.Length, volumeLength - run.Offset);
  const auto start = Utils::checkedAdd(volumeStart, run.Offset);
  if (!start) inside = 0;
  if (inside != 0) runs.push_back({*start, inside, false, false});
  if (inside < run.Length) runs.push_back({0, run.Length - inside, true, true});
}

ContentWriteOutcome writeResident(const NamedFileContent& content, FileWriter& writer,
                                  const std::atomic<bool>& cancel) {
  ContentWriteOutcome outcome;
  const std::uint64_t held = std::min<std::uint64_t>(content.Size, content.ResidentData.size());
  if (!writeBytes(writer, content.ResidentData.data(), held)) return outcome;
  if (held < content.Size) {
    // An entry that claims more than its record holds.
    outcome.DamagedUnits = 1;
    if (!writeZeros(writer, content.Size - held, cancel)) return outcome;
  }
  outcome.Written = true;
  return outcome;
}

ContentWriteOutcome writeRuns(const NamedFileContent& content, ContentSource& source, FileWriter& writer,
                              const std::atomic<bool>& cancel) {
  ContentWriteOutcome outcome;
  std::vector<std::uint8_t> buffer;
  std::uint64_t left = content.Size;
  for (const NamedFileContent::Run& run : content.Runs) {
    if (left == 0) break;
    const std::uint64_t length = std::min(run.Length, left);
    if (run.Missing) ++outcome.DamagedUnits;
    if (run.Sparse || run.Missing) {
      if (!writeZeros(writer, length, cancel)) return outcome;
    } else {
      for (std::uint64_t done = 0; done < length;) {
        if (cancel) return outcome;
        const std::uint64_t piece = std::min(length - done, contentReadPiece);
        buffer.resize(piece);
        if (!source.read(run.Offset + done, buffer)) return outcome;
        if (!writeBytes(writer, buffer.data(), piece)) return outcome;
        done += piece;
      }
    }
    left -= length;
  }
  if (left != 0) {
    // Runs shorter than the file: what they do not cover is not known.
    ++outcome.DamagedUnits;
    if (!writeZeros(writer, left, cancel)) return outcome;
  }
  outcome.Written = true;
  return outcome;
}

// Walks the runs of compressed data one compression unit at a time.
class UnitReader {
 public:
  UnitReader(const std::vector<NamedFileContent::Run>& runs, ContentSource& source) : FRuns(runs), FSource(source) {}

  struct Unit {
    std::uint64_t Stored = 0;   // bytes read into the buffer
    std::uint64_t Sparse = 0;   // bytes of holes
    bool Missing = false;       // a piece lay outside the device
    bool Readable = true;
  };

  // Reads the next `unit` bytes of the runs: stored pieces into `stored`,
  // in order.
  Unit next(std::uint64_t unit, std::vector<std::uint8_t>& stored) {
    Unit out;
    std::uint64_t covered = 0;
    while (covered < unit && FRun < FRuns.size()) {
      const NamedFileContent::Run& run = FRuns[FRun];
      const std::uint64_t take = std::min(run.Length - FInRun, unit - covered);
      if (run.Missing) {
        out.Missing = true;
      } else if (run.Sparse) {
        out.Sparse += take;
      } else {
        const auto at = static_cast<std::size_t>(out.Stored);
        if (!FSource.read(run.Offset + FInRun, std::span<std::uint8_t>(stored).subspan(at, take)))
          out.Readable = false;
        out.Stored += take;
      }
      covered += take;
      FInRun += take;
      if (FInRun == run.Length) {
        ++FRun;
        FInRun = 0;
      }
    }
    return out;
  }

 private:
  const std::vector<NamedFileContent::Run>& FRuns;
  ContentSource& FSource;
  std::size_t FRun = 0;
  std::uint64_t FInRun = 0;
};

ContentWriteOutcome writeCompressed(const NamedFileContent& content, ContentSource& source, FileWriter& writer,
                                    Lznt1UnitDecoder decoder, const std::atomic<bool>& cancel) {
  ContentWriteOutcome outcome;
  const std::uint64_t unit = content.CompressionUnit;
  if (unit > maxCompressionUnit) {
    outcome.DamagedUnits = 1;
    outcome.Written = writeZeros(writer, content.Size, cancel);
    return outcome;
  }
  std::vector<std::uint8_t> stored(unit);
  std::vector<std::uint8_t> decoded(unit);
  UnitReader reader(content.Runs, source);
  for (std::uint64_t at = 0; at < content.Size; at += unit) {
    if (cancel) return outcome;
    const std::uint64_t length = std::min(unit, content.Size - at);
    const UnitReader::Unit read = reader.next(unit, stored);
    if (!read.Readable) return outcome;
    const std::uint8_t* bytes = nullptr;
    std::uint64_t have = 0;
    bool damaged = read.Missing;
    if (damaged || read.Stored == 0) {
      // Wholly sparse: zeros. Missing: not known, zeros.
    } else if (read.Sparse == 0) {
      // No hole in the unit: NTFS stored it as it reads (it did not
      // compress). Runs that end inside the unit leave the rest unknown.
      bytes = stored.data();
      have = std::min(read.Stored, length);
      damaged = have < length;
    } else {
      std::size_t produced = 0;
      const ErrorCodes::EResult decodedResult =
          decoder != nullptr
              ? decoder(std::span<const std::uint8_t>(stored.data(), static_cast<std::size_t>(read.Stored)),
                        std::span<std::uint8_t>(decoded), produced)
              : ErrorCodes::resNotImplemented;
      if (decodedResult == ErrorCodes::resOK && produced <= decoded.size()) {
        // A unit that decodes to less than its length ends in zeros.
        bytes = decoded.data();
        have = std::min<std::uint64_t>(produced, length);
      } else {
        damaged = true;
      }
    }
    if (damaged) ++outcome.DamagedUnits;
    if (have != 0 && !writeBytes(writer, bytes, have)) return outcome;
    if (have < length && !writeZeros(writer, length - have, cancel)) return outcome;
  }
  outcome.Written = true;
  return outcome;
}

}  // namespace

Lznt1UnitDecoder engineLznt1Decoder() {
  return &FileSystems::decodeLznt1Unit;
}

std::shared_ptr<const NamedFileContent> namedFileContent(const FileSystems::VolumeObject& file,
                                                         std::uint64_t volumeStart, std::uint64_t volumeLength) {
  const bool compressed = file.compressionUnit() != 0;
  if (!file.isResident() && file.dataRuns().empty() && !compressed) return nullptr;
  auto content = std::make_shared<NamedFileContent>();
  content->Size = file.size();
  if (file.isResident()) {
    content->Resident = true;
    content->ResidentData = file.residentData();
    return content;
  }
  content->CompressionUnit = file.compressionUnit();
  if (!file.dataRuns().empty()) {
    for (const FileSystems::DataRun& run : file.dataRuns()) addPiece(content->Runs, run, volumeStart, volumeLength);
  } else {
    // Compressed without a layout of its own: every unit is stored as it
    // reads.
    for (const Utils::Extent& extent : file.extentList())
      addPiece(content->Runs, {extent.begin(), extent.end() - extent.begin(), false}, volumeStart, volumeLength);
  }
  return content;
}

ContentWriteOutcome writeNamedFileContent(const NamedFileContent& content, ContentSource& source, FileWriter& writer,
                                          Lznt1UnitDecoder decoder, const std::atomic<bool>& cancel) {
  if (content.Resident) return writeResident(content, writer, cancel);
  if (content.CompressionUnit != 0) return writeCompressed(content, source, writer, decoder, cancel);
  return writeRuns(content, source, writer, cancel);
}

}  // namespace VX
