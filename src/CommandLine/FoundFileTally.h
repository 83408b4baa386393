#pragma once

#include "CommandLine/FoundFileRecord.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace CommandLine {

// What the end of a run needs of the files it found, gathered record by
// record instead of keeping every record: the summary's counts, the files
// left unsaved, the written recordings that may have been cut (their bytes 4
// to 7 "ftyp"), and where each written file that holds unreadable sectors
// went. The report and the listing take the whole records as they come, so
// a million files cost a few counters here, not a million records.
class FoundFileTally {
 public:
  static constexpr std::array<VX::ERecoveredState, 5> states = {VX::rsLive, VX::rsDeleted, VX::rsOverwritten,
                                                                VX::rsCarved, VX::rsRebuilt};
  // Counts by state (in the order of `states`), then the total.
  using Row = std::array<std::uint64_t, states.size() + 1>;

  // One unsaved file, as the summary names it.
  struct Unsaved {
    std::string FOriginalPath;  // "" for a file found by its content
    std::string FTypeName;
    bool FHasFirstByte = false;
    std::uint64_t FFirstByte = 0;
    std::uint64_t FSize = 0;
    std::string FReason;
  };

  void add(const FoundFileRecord& record);

  // By the engine's type name, "other" for none.
  const std::map<std::string, Row>& rows() const { return FRows; }
  const Row& total() const { return FTotal; }
  std::uint64_t written() const { return FWritten; }
  std::uint64_t writtenBytes() const { return FWrittenBytes; }
  std::uint64_t sameData() const { return FSameData; }
  std::uint64_t overlapping() const { return FOverlapping; }
  std::uint64_t unreadable() const { return FUnreadable; }
  std::uint64_t encrypted() const { return FEncrypted; }
  std::uint64_t unconfirmed() const { return FUnconfirmed; }
  // In the order the records came.
  const std::vector<Unsaved>& unsaved() const { return FUnsaved; }
  // Written records whose bytes 4 to 7 are "ftyp", whole.
  const std::vector<FoundFileRecord>& fileTypeBoxRecords() const { return FFileTypeBox; }
  // The output path of each written file marked unreadable, by the device
  // offset of its first byte (the first one written wins).
  const std::map<std::uint64_t, std::string>& unreadableWritten() const { return FUnreadableWritten; }

 private:
  std::map<std::string, Row> FRows;
  Row FTotal{};
  std::uint64_t FWritten = 0;
  std::uint64_t FWrittenBytes = 0;
  std::uint64_t FSameData = 0;
  std::uint64_t FOverlapping = 0;
  std::uint64_t FUnreadable = 0;
  std::uint64_t FEncrypted = 0;
  std::uint64_t FUnconfirmed = 0;
  std::vector<Unsaved> FUnsaved;
  std::vector<FoundFileRecord> FFileTypeBox;
  std::map<std::uint64_t, std::string> FUnreadableWritten;
};

}  // namespace CommandLine
