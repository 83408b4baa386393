#include "CommandLine/RecoverSummary.h"

#include "CommandLine/DfxmlReport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

namespace CommandLine {

namespace {

constexpr std::array<VX::ERecoveredState, 5> states = {VX::rsLive, VX::rsDeleted, VX::rsOverwritten, VX::rsCarved,
                                                       VX::rsRebuilt};
using Row = std::array<std::uint64_t, states.size() + 1>;  // by state, then the total

std::string rowText(const std::string& name, std::size_t width, const Row& row) {
  std::string line = name + std::string(width - std::min(width, name.size()), ' ');
  for (const std::uint64_t count : row) {
    char cell[24];
    std::snprintf(cell, sizeof cell, " %11llu", static_cast<unsigned long long>(count));
    line += cell;
  }
  return line + "\n";
}

// A name from the scanned device, without the control characters that
// would steer a terminal.
std::string printableName(std::string name) {
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return name;
}

}  // namespace

std::string summaryText(const std::vector<FoundFileRecord>& records) {
  std::map<std::string, Row> rows;
  Row total{};
  std::uint64_t written = 0;
  std::uint64_t writtenBytes = 0;
  std::uint64_t sameData = 0;
  std::uint64_t overlapping = 0;
  std::uint64_t unreadable = 0;
  std::uint64_t encrypted = 0;
  std::uint64_t unconfirmed = 0;
  for (const FoundFileRecord& record : records) {
    unconfirmed += record.FUnconfirmed ? 1 : 0;
    encrypted += record.FEncrypted ? 1 : 0;
    sameData += record.FRelation == VX::relSameData ? 1 : 0;
    overlapping += record.FRelation == VX::relOverlaps ? 1 : 0;
    unreadable += record.FUnreadable ? 1 : 0;
    const auto column = static_cast<std::size_t>(std::find(states.begin(), states.end(), record.FState) - states.begin());
    if (column >= states.size()) continue;
    Row& row = rows[record.FTypeName.empty() ? "other" : record.FTypeName];
    ++row[column];
    ++row[states.size()];
    ++total[column];
    ++total[states.size()];
    if (!record.FOutputPath.empty()) {
      ++written;
      writtenBytes += record.FSize;
    }
  }
  std::size_t width = 5;  // "total"
  for (const auto& [name, row] : rows) width = std::max(width, name.size());
  std::string text = std::string("type") + std::string(width - 4, ' ');
  for (const VX::ERecoveredState state : states) {
    char cell[24];
    std::snprintf(cell, sizeof cell, " %11s", stateText(state));
    text += cell;
  }
  text += "       total\n";
  for (const auto& [name, row] : rows) text += rowText(name, width, row);
  text += rowText("total", width, total);
  char line[128];
  std::snprintf(line, sizeof line, "%llu file%s written, %llu bytes\n", static_cast<unsigned long long>(written),
                written == 1 ? "" : "s", static_cast<unsigned long long>(writtenBytes));
  text += line;
  // Cross-linked names: each is in the report with the name it shares data with.
  if (sameData != 0 || overlapping != 0) {
    std::snprintf(line, sizeof line, "%llu listed as the same data as another file, %llu overlap another file\n",
                  static_cast<unsigned long long>(sameData), static_cast<unsigned long long>(overlapping));
    text += line;
  }
  if (unreadable != 0) {
    std::snprintf(line, sizeof line, "%llu file%s with unreadable sectors (zeros there)\n",
                  static_cast<unsigned long long>(unreadable), unreadable == 1 ? "" : "s");
    text += line;
  }
  if (unconfirmed != 0) {
    std::snprintf(line, sizeof line, "%llu rebuilt file%s not verified (unconfirmed in the report)\n",
                  static_cast<unsigned long long>(unconfirmed), unconfirmed == 1 ? "" : "s");
    text += line;
  }
  if (encrypted != 0) {
    std::snprintf(line, sizeof line, "%llu encrypted file%s listed, not saved (the file system encrypted %s)\n",
                  static_cast<unsigned long long>(encrypted), encrypted == 1 ? "" : "s",
                  encrypted == 1 ? "it" : "them");
    text += line;
  }
  std::string unsaved;
  std::uint64_t unsavedCount = 0;
  for (const FoundFileRecord& record : records) {
    if (record.FUnsaved.empty()) continue;
    ++unsavedCount;
    std::string what = printableName(record.FOriginalPath);
    if (what.empty()) {
      what = record.FTypeName.empty() ? std::string("a file") : record.FTypeName;
      if (!record.FByteRuns.empty()) what += " at byte " + std::to_string(record.FByteRuns.front().first);
    }
    unsaved += "  " + what + " (" + std::to_string(record.FSize) + " bytes): " + record.FUnsaved + "\n";
  }
  if (unsavedCount > 0)
    text += std::to_string(unsavedCount) + (unsavedCount == 1 ? " file" : " files") + " left unsaved:\n" + unsaved;
  return text;
}

}  // namespace CommandLine
