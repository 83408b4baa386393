#include "Engine/Scan.h"

#include "Engine/RecoveredFileInfoImpl.h"
#include "Engine/ScanDataView.h"
#include "FileInfo/FileTypes.h"
#include "FileInfo/Jpeg/ExifThumbnail.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <span>

namespace VX {

namespace {

// A camera's Exif block lies in a picture's first 64 KiB, and its thumbnail
// is smaller still.
constexpr std::uint32_t thumbnailHeadBytes = 64 * 1024;
// What a scan keeps at most: some 3,000 camera thumbnails. The rest are read
// from the device when the strip shows them.
constexpr std::uint64_t keptThumbnailBudget = 32ull << 20;

}  // namespace

void Scan::keepThumbnail(const ContentRecognition::RecognizedFile& file, RecoveredFileInfoImpl& info) {
  if (FKeptThumbnailBytes >= keptThumbnailBudget || file.extents.empty() || file.fileType == FileInf::ftUnknown) return;
  if (FileInf::getFileTypeInfo(file.fileType).category != FileInf::fcImage) return;
  const Utils::Extent& first = *file.extents.begin();
  const std::uint64_t begin = first.begin();
  const std::uint64_t end = std::min(first.end(), FViewSize);
  if (begin >= end) return;
  if (!FThumbnailView) {
    std::lock_guard<std::mutex> lock(FHandlesMutex);
    if (FView) FThumbnailView = FView->sibling(true);
  }
  if (!FThumbnailView) return;
  std::uint32_t length = static_cast<std::uint32_t>(std::min<std::uint64_t>(thumbnailHeadBytes, end - begin));
  const std::uint8_t* head = FThumbnailView->data(begin, length);
  if (head == nullptr) {
    // The next chunk may not be in memory yet: what its own chunk holds.
    const std::int64_t segment = FThumbnailView->segmentBegin(begin);
    const std::uint64_t segmentEnd = static_cast<std::uint64_t>(std::max<std::int64_t>(segment, 0)) +
                                     FThumbnailView->segmentLength();
    if (segmentEnd <= begin) return;
    length = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, segmentEnd - begin));
    head = FThumbnailView->data(begin, length);
  }
  (void)FThumbnailView->takeDeclinedReads();
  if (head == nullptr) return;
  const auto place = FileInf::findExifThumbnail(std::span<const std::uint8_t>(head, length));
  if (!place) return;
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(head + place->offset,
                                                                 head + place->offset + place->length);
  FKeptThumbnailBytes += place->length;
  info.keepThumbnailBytes(std::move(bytes));
}

bool Scan::copyHeldBytes(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& runs, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!FThumbnailView) {
    std::lock_guard<std::mutex> lock(FHandlesMutex);
    if (FView) FThumbnailView = FView->sibling(true);
  }
  if (!FThumbnailView) return false;
  const std::uint32_t segment = FThumbnailView->segmentLength();
  bool held = segment != 0;
  for (const auto& [first, length] : runs) {
    if (!held) break;
    if (first < FBaseOffset || first - FBaseOffset > FViewSize || length > FViewSize - (first - FBaseOffset)) {
      held = false;
      break;
    }
    std::uint64_t position = first - FBaseOffset;
    const std::uint64_t end = position + length;
    while (position < end) {
      // Pieces that end at a chunk's end: one across two would be copied
      // whole by the view.
      const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - position, segment - position % segment));
      const std::uint8_t* data = FThumbnailView->data(position, piece);
      if (data == nullptr) {
        held = false;
        break;
      }
      out.insert(out.end(), data, data + piece);
      position += piece;
    }
  }
  (void)FThumbnailView->takeDeclinedReads();
  if (!held) out.clear();
  return held;
}

}  // namespace VX
