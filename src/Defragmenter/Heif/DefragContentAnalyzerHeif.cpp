#include "Defragmenter/Heif/DefragContentAnalyzerHeif.h"

#include "BlockIO/DataAccessError.h"
#include "Defragmenter/Heif/HeifUnitCheck.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace ContentRecognition::Heif {

namespace {

using Label = Log::ObjectLogLineLabel;

constexpr std::uint64_t kMaxFtyp = 4096;
constexpr std::uint64_t kMaxMeta = 4u << 20;
// The meta atom follows the ftyp within a few atoms.
constexpr unsigned kMaxHeadAtoms = 16;
constexpr std::uint64_t kMaxHeadReach = 1u << 20;
constexpr std::uint64_t kMaxBrands = 32;

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

std::uint8_t DefragContentAnalyzerHeif::assembleFile() {
  try {
    return assemble();
  } catch (const Utils::DataAccessError& error) {
    LOG_INFO << std::hex << "HEIF assembly end, read error: " << error << " " << Label("AbsolutePos")
             << absoluteOffset(0);
  } catch (const std::exception& error) {
    LOG_WARNING << std::hex << "HEIF assembly end, exception: " << error.what() << " " << Label("AbsolutePos")
                << absoluteOffset(0);
  }
  return 2;
}

bool DefragContentAnalyzerHeif::readHead(std::vector<std::uint8_t>& meta, std::uint64_t& metaEnd) {
  const std::uint8_t* head = data(0, 16);
  if (head == nullptr || std::memcmp(head + 4, "ftyp", 4) != 0) return false;
  const std::uint64_t ftypSize = bigEndian32(head);
  if (ftypSize < 16 || ftypSize > kMaxFtyp || ftypSize % 4 != 0) return false;
  const std::uint8_t* ftyp = data(0, static_cast<std::uint32_t>(ftypSize));
  if (ftyp == nullptr) return false;
  // An image file names "mif1" or "mif2"; an image sequence ("msf1") has a
  // moov that indexes its frames and is a movie's to rebuild.
  bool image = false;
  const std::uint64_t count = 1 + std::min((ftypSize - 16) / 4, kMaxBrands);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* brand = ftyp + (i == 0 ? 8 : 12 + 4 * i);
    if (std::memcmp(brand, "msf1", 4) == 0) return false;
    image = image || std::memcmp(brand, "mif1", 4) == 0 || std::memcmp(brand, "mif2", 4) == 0;
  }
  if (!image) return false;
  FFileType = std::memcmp(ftyp + 8, "avif", 4) == 0 || std::memcmp(ftyp + 8, "avio", 4) == 0 ? FileInf::ftAVIF
                                                                                            : FileInf::ftHEIC;
  std::uint64_t at = ftypSize;
  for (unsigned i = 0; i < kMaxHeadAtoms && at < kMaxHeadReach; ++i) {
    const std::uint8_t* atom = data(at, 8);
    if (atom == nullptr) return false;
    const std::uint64_t size = bigEndian32(atom);
    if (size < 8) return false;
    if (std::memcmp(atom + 4, "meta", 4) != 0) {
      at += size;
      continue;
    }
    if (size > kMaxMeta) return false;
    meta.clear();
    meta.reserve(size);
    for (std::uint64_t done = 0; done < size;) {
      const auto chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(size - done, 4096));
      const std::uint8_t* bytes = data(at + done, chunk);
      if (bytes == nullptr) return false;
      meta.insert(meta.end(), bytes, bytes + chunk);
      done += chunk;
    }
    metaEnd = at + size;
    return true;
  }
  return false;
}

HeifUnit DefragContentAnalyzerHeif::checkAt(const Cursor& cursor, std::uint64_t shift) {
  ++FChecks;
  const Segment& segment = FSegments[cursor.segment];
  const std::uint64_t room = segment.end - cursor.position;
  const std::uint64_t source = cursor.position + shift;
  const std::uint64_t size = byteSize();
  if (source >= size) return {};
  const auto probeLength = static_cast<std::uint32_t>(std::min<std::uint64_t>({kHeifProbeBytes, room, size - source}));
  const std::uint8_t* probe = data(source, probeLength);
  if (probe == nullptr) return {};
  return checkHeifUnit(segment.item->codec, segment.item->lengthSize, {probe, probeLength}, room);
}

void DefragContentAnalyzerHeif::advance(Cursor& cursor, std::uint64_t length) const {
  cursor.position += length;
  if (cursor.position < FSegments[cursor.segment].end) return;
  ++cursor.segment;
  if (!atEnd(cursor)) cursor.position = FSegments[cursor.segment].begin;
}

bool DefragContentAnalyzerHeif::confirms(Cursor cursor, std::uint64_t shift) {
  for (unsigned i = 0; i <= kConfirmUnits && !atEnd(cursor); ++i) {
    const HeifUnit unit = checkAt(cursor, shift);
    if (unit.length == 0) return false;
    advance(cursor, unit.length);
  }
  return true;
}

std::uint8_t DefragContentAnalyzerHeif::assemble() {
  std::vector<std::uint8_t> metaBytes;
  std::uint64_t metaEnd = 0;
  if (!readHead(metaBytes, metaEnd)) return 2;
  FMeta = parseHeifMeta(metaBytes);
  if (FMeta.result != EHeifMeta::Ok) {
    LOG_INFO << std::hex << "HEIF assembly end, item table refused (" << static_cast<int>(FMeta.result)
             << "): " << Label("AbsolutePos") << absoluteOffset(0);
    return 2;
  }
  FSegments.clear();
  for (const HeifItem& item : FMeta.items) {
    if (item.constructionMethod != 0 || item.codec == EHeifCodec::None) continue;
    for (const HeifExtent& extent : item.extents)
      FSegments.push_back(Segment{extent.offset, extent.offset + extent.length, &item});
  }
  std::sort(FSegments.begin(), FSegments.end(),
            [](const Segment& a, const Segment& b) { return a.begin < b.begin; });
  // Item data inside the head, or runs that share bytes, are not a layout
  // this search can place.
  for (std::size_t i = 0; i < FSegments.size(); ++i) {
    if (FSegments[i].begin < metaEnd) return 2;
    if (i > 0 && FSegments[i].begin < FSegments[i - 1].end) return 2;
  }
  if (FSegments.empty()) return 2;
  const std::uint64_t logicalSize = std::max(FMeta.dataEnd, metaEnd);
  const std::uint64_t viewSize = byteSize();
  // Gaps begin on the unit's grid; a picture at the device's first byte is on every grid.
  const std::uint64_t start = absoluteOffset(0);
  const std::uint32_t unit = defragBlockSize().bytes();
  const std::uint32_t align = start == 0 ? unit : std::min(alignmentOf(start), unit);
  const std::uint64_t maxGap = maxGapLength();

  std::vector<FileLayoutSectionGap> gaps;
  std::uint64_t shift = 0;
  // The source end of the bytes checked so far: a gap begins behind them.
  std::uint64_t checkedEnd = metaEnd;
  Cursor cursor{0, FSegments.front().begin};
  while (!atEnd(cursor)) {
    if (FChecks > kMaxChecks) return 2;
    const HeifUnit unit = checkAt(cursor, shift);
    if (unit.length != 0) {
      checkedEnd = cursor.position + shift + unit.checked;
      advance(cursor, unit.length);
      continue;
    }
    // Foreign data lies before this unit, or across its first bytes.
    if (gaps.size() >= kMaxGaps) return 2;
    const std::uint64_t earliest = (checkedEnd + align - 1) / align * align;
    const std::uint64_t failing = cursor.position + shift;
    const std::uint64_t latest = (failing + kHeifProbeBytes - 1) / align * align;
    std::uint64_t found = 0;
    for (std::uint64_t length = align; length <= maxGap && failing + length < viewSize; length += align) {
      if (FChecks > kMaxChecks) return 2;
      if (confirms(cursor, shift + length)) {
        found = length;
        break;
      }
    }
    if (found == 0 || earliest > latest) {
      LOG_INFO << std::hex << "HEIF assembly end, no gap before a failing unit: " << Label("AbsolutePos")
               << absoluteOffset(0) << " " << Label("Unit") << failing;
      return 2;
    }
    gaps.emplace_back(found, earliest, latest);
    shift += found;
  }
  // Whole where the item locations say: the plain scan's file, as before.
  if (gaps.empty()) return 2;
  if (logicalSize > viewSize || shift > viewSize - logicalSize) return 2;

  FileLayoutSection section = FileLayoutSection::createWithGaps(0, logicalSize + shift, 0, logicalSize);
  for (const FileLayoutSectionGap& gap : gaps)
    if (!section.addGap(gap)) return 2;
  section.setGapAlignment(section.compatibleGapAlignment(align));
  FLayout.clear();
  FLayout.appendSection(section);
  const bool exact = FLayout.isComplete();
  LOG_INFO << std::hex << "HEIF assembly end, " << (exact ? "exact" : "ambiguous") << ": " << Label("AbsolutePos")
           << absoluteOffset(0) << " " << Label("Layout") << FLayout;
  return exact ? 0 : 1;
}

}  // namespace ContentRecognition::Heif
