#include "CommandLine/FoundFileTally.h"

#include <algorithm>

namespace CommandLine {

void FoundFileTally::add(const FoundFileRecord& record) {
  FUnconfirmed += record.FUnconfirmed ? 1 : 0;
  FEncrypted += record.FEncrypted ? 1 : 0;
  FSameData += record.FRelation == VX::relSameData ? 1 : 0;
  FOverlapping += record.FRelation == VX::relOverlaps ? 1 : 0;
  FUnreadable += record.FUnreadable ? 1 : 0;
  if (!record.FUnsaved.empty()) {
    Unsaved& unsaved = FUnsaved.emplace_back();
    unsaved.FOriginalPath = record.FOriginalPath;
    unsaved.FTypeName = record.FTypeName;
    unsaved.FHasFirstByte = !record.FByteRuns.empty();
    if (unsaved.FHasFirstByte) unsaved.FFirstByte = record.FByteRuns.front().first;
    unsaved.FSize = record.FSize;
    unsaved.FReason = record.FUnsaved;
  }
  if (!record.FOutputPath.empty()) {
    if (record.FFileTypeBox) FFileTypeBox.push_back(record);
    if (record.FUnreadable && !record.FByteRuns.empty())
      FUnreadableWritten.emplace(record.FByteRuns.front().first, record.FOutputPath);
  }
  const auto column = static_cast<std::size_t>(std::find(states.begin(), states.end(), record.FState) - states.begin());
  if (column >= states.size()) return;
  Row& row = FRows[record.FTypeName.empty() ? "other" : record.FTypeName];
  ++row[column];
  ++row[states.size()];
  ++FTotal[column];
  ++FTotal[states.size()];
  if (!record.FOutputPath.empty()) {
    ++FWritten;
    FWrittenBytes += record.FSize;
  }
}

}  // namespace CommandLine
