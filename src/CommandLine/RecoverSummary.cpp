#include "CommandLine/RecoverSummary.h"

#include "CommandLine/DfxmlReport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

namespace CommandLine {

namespace {

using Row = FoundFileTally::Row;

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
  FoundFileTally tally;
  for (const FoundFileRecord& record : records) tally.add(record);
  return summaryText(tally);
}

std::string summaryText(const FoundFileTally& tally) {
  const auto& rows = tally.rows();
  const auto& states = FoundFileTally::states;
  const std::uint64_t written = tally.written();
  const std::uint64_t sameData = tally.sameData();
  const std::uint64_t overlapping = tally.overlapping();
  const std::uint64_t unreadable = tally.unreadable();
  const std::uint64_t encrypted = tally.encrypted();
  const std::uint64_t unconfirmed = tally.unconfirmed();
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
  text += rowText("total", width, tally.total());
  char line[128];
  std::snprintf(line, sizeof line, "%llu file%s written, %llu bytes\n", static_cast<unsigned long long>(written),
                written == 1 ? "" : "s", static_cast<unsigned long long>(tally.writtenBytes()));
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
  for (const FoundFileTally::Unsaved& file : tally.unsaved()) {
    ++unsavedCount;
    std::string what = printableName(file.FOriginalPath);
    if (what.empty()) {
      what = file.FTypeName.empty() ? std::string("a file") : file.FTypeName;
      if (file.FHasFirstByte) what += " at byte " + std::to_string(file.FFirstByte);
    }
    unsaved += "  " + what + " (" + std::to_string(file.FSize) + " bytes): " + file.FReason + "\n";
  }
  if (unsavedCount > 0)
    text += std::to_string(unsavedCount) + (unsavedCount == 1 ? " file" : " files") + " left unsaved:\n" + unsaved;
  return text;
}

}  // namespace CommandLine
