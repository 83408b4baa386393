#include "SaveStatus.h"

#include "FileInfo/FileInformation.h"
#include "Foundation/PathNames.h"
#include "VXApp/ScanResultItem.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

int saveProgressPercent(unsigned saved, unsigned failed, unsigned total) {
  if (total == 0) return 0;
  // In 64 bits: the two counters together may pass 2^32.
  const float share = static_cast<float>(static_cast<std::uint64_t>(saved) + failed) / static_cast<float>(total);
  return static_cast<int>(share * 100.0f);
}

std::string saveStatusKey(SaveStatusKind kind, unsigned filesFailed) {
  const char* state = kind == SaveStatusKind::Active ? "Active" : kind == SaveStatusKind::Completed ? "Completed"
                                                                                                    : "Failed";
  return std::string("PageSave.LabelSaveStatus") + state + (filesFailed > 0 ? "SomeErrors" : "NoErrors");
}

Translation::VariableSet saveStatusVariables(SaveStatusKind kind, const SaveCounters& counters,
                                             const std::string& destination, ErrorCodes::EResult code) {
  Translation::VariableSet variables;
  if (kind == SaveStatusKind::Active) {
    variables.add("FullFileName", destination);
    variables.add("FileName", Files::fileNameOf(destination));
  }
  variables.add("FileCount", counters.total);
  variables.add("FilesSaved", counters.saved);
  variables.add("FilesFailed", counters.failed);
  if (kind == SaveStatusKind::Active)
    variables.add("Progress", saveProgressPercent(counters.saved, counters.failed, counters.total));
  if (kind == SaveStatusKind::Failed) variables.add("ErrorCode", code);
  return variables;
}

int columnsToFit(int rowCount, bool failed) {
  if (rowCount % 20 != 1) return 0;
  return failed ? 3 : 6;
}

int ListColumnWidth::textAdded(int textWidth) {
  if (textWidth <= FWidest) return 0;
  FWidest = textWidth;
  return FMargin < 0 ? fitNow : FWidest + FMargin;
}

int ListColumnWidth::fitted(int columnWidth) {
  if (FMargin < 0) FMargin = std::max(columnWidth - FWidest, 0);
  return std::max(columnWidth, FWidest + FMargin);
}

std::vector<int> columnsWithin(const std::vector<int>& wanted, const std::vector<int>& least, int available) {
  const auto leastOf = [&](std::size_t i) { return i < least.size() ? std::max(least[i], 0) : 0; };
  // The widths with every column narrowed to `cap`, but not below its least
  // width nor above what it wants.
  const auto capped = [&](long long cap) {
    std::vector<int> widths(wanted.size());
    long long sum = 0;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const long long want = std::max(wanted[i], 0);
      widths[i] = static_cast<int>(std::min(want, std::max<long long>(leastOf(i), cap)));
      sum += widths[i];
    }
    return std::pair{widths, sum};
  };
  long long widest = 0;
  for (const int w : wanted) widest = std::max<long long>(widest, w);
  if (capped(widest).second <= available) return capped(widest).first;
  // The largest cap whose columns fit.
  long long low = 0, high = widest;
  while (low < high) {
    const long long middle = low + (high - low + 1) / 2;
    if (capped(middle).second <= available)
      low = middle;
    else
      high = middle - 1;
  }
  return capped(low).first;
}

PicturePlace placePicture(int canvasWidth, int canvasHeight, int pictureWidth, int pictureHeight) {
  PicturePlace place;
  if (pictureWidth < canvasWidth) place.x = (canvasWidth - pictureWidth) / 2;
  if (pictureHeight < canvasHeight) place.y = (canvasHeight - pictureHeight) / 2;
  return place;
}

void addFileInfoVariables(const VXApp::ScanResultItem* item, Translation::VariableSet& variables) {
  const std::optional<FileInf::FileInformation> info =
      item ? std::optional<FileInf::FileInformation>(item->fileInfo()) : std::nullopt;
  for (int e = 0; e <= static_cast<int>(FileInf::fieDirectoryCount); ++e) {
    const auto element = static_cast<FileInf::EFileInfoElement>(e);
    variables.add(FileInf::FileInformation::elementName(element), info ? info->elementValueText(element) : "");
  }
}
