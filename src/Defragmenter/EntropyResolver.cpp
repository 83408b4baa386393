#include "Defragmenter/EntropyResolver.h"

#include "BlockIO/DataView.h"
#include "BlockIO/Extent.h"
#include "BlockIO/ExtentMapping.h"
#include "BlockIO/ExtentSet.h"
#include "Defragmenter/FileLayout.h"
#include "Defragmenter/FileLayoutSection.h"
#include "Foundation/ByteEntropy.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace ContentRecognition {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

// How far beyond the prefix's own spread a block may lie and still count as
// the file's data.
constexpr double kAcceptableFactor = 1.1;
// Reads go to the view in pieces of at most this many bytes.
constexpr std::uint32_t kReadPiece = 16384;

// The first maximal run of out-of-range blocks exactly `length` long.
std::optional<std::uint64_t> findGapRun(const std::vector<double>& entropies,
                                        const EntropyResolver::EntropyValueStat& stat, std::uint64_t length) {
  bool inRange = true;
  std::uint64_t runStart = 0;
  for (std::uint64_t i = 0; i < entropies.size(); ++i) {
    const bool blockInRange = stat.accepts(entropies[i]);
    if (blockInRange == inRange) continue;
    if (!inRange && i - runStart == length) return runStart;
    inRange = blockInRange;
    runStart = i;
  }
  if (!inRange && entropies.size() - runStart == length) return runStart;
  return std::nullopt;
}

}  // namespace

EntropyResolver::EntropyValueStat EntropyResolver::EntropyValueStat::of(const std::vector<double>& values) {
  EntropyValueStat stat;
  if (values.empty()) return stat;
  stat.Min = stat.Max = values.front();
  double sum = 0;
  for (double v : values) {
    stat.Min = std::min(v, stat.Min);
    stat.Max = std::max(v, stat.Max);
    sum += v;
  }
  stat.Mean = sum / static_cast<double>(values.size());
  stat.MaxDeviation = std::max(stat.Max - stat.Mean, stat.Mean - stat.Min);
  stat.MinAcceptable = stat.Min - kAcceptableFactor * stat.MaxDeviation;
  stat.MaxAcceptable = stat.Max + kAcceptableFactor * stat.MaxDeviation;
  return stat;
}

void EntropyResolver::EntropyValueStat::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "Min", Min);
  Log::logField(logger, "Max", Max);
  Log::logField(logger, "Mean", Mean);
  Log::logField(logger, "MaxDeviation", MaxDeviation);
  Log::logField(logger, "MinAcceptable", MinAcceptable);
  Log::logField(logger, "MaxAcceptable", MaxAcceptable);
}

namespace {

// The resolved section takes the input's gaps in order, so a refusal means
// the layout is not what the input said: the output must not be used.
bool addResolvedGap(FileLayoutSection& output, const FileLayoutSectionGap& gap) {
  const GapAddResult added = output.addGap(gap);
  if (!added)
    LOGG_WARNING << std::hex << "Resolved section refused a gap at 0x" << gap.offsetPossibilityBegin() << ": "
                << added.name() << kSpace << Label("SourceSectionGap") << gap;
  return static_cast<bool>(added);
}

}  // namespace

std::uint8_t EntropyResolver::resolve(const FileLayout& input, FileLayout& output) {
  bool allResolved = true;
  for (std::size_t i = 0; i < input.sectionCount(); ++i) {
    const FileLayoutSection& section = input.section(i);
    if (section.allGapsFixed()) {
      output.appendSection(section);
      continue;
    }
    FileLayoutSection resolved = FileLayoutSection::createInvalid();
    const std::uint8_t result = resolveSection(section, resolved);
    if (result == kError) return kError;
    if (result == kImproved) allResolved = false;
    output.appendSection(resolved);
  }
  return allResolved ? kResolved : kImproved;
}

std::uint8_t EntropyResolver::resolveSection(const FileLayoutSection& input, FileLayoutSection& output) {
  const std::uint32_t blockSize = input.gapAlignment();
  output = FileLayoutSection::createWithGaps(input.sourceBegin(), input.sourceEnd(), input.parentBegin(),
                                             input.logicalLength());
  // Without a span and a place in the file the section cannot be rebuilt
  // here; an all-unset copy would silently lose the section's bytes.
  if (!output.hasSourceBoundaries()) {
    LOG_ERROR << std::hex << "Section without source span or parent position: " << Label("SourceSection") << input;
    return kError;
  }
  // Gaps carried over keep the positions they were narrowed to, so the
  // section keeps the alignment that narrowed them.
  output.setGapAlignment(blockSize);

  std::vector<std::uint8_t> block;  // sized when a gap is evaluated
  Utils::ExtentSet dataExtents;
  std::uint64_t dataCount = 0;
  std::uint64_t position = input.sourceBegin();
  bool allResolved = true;

  for (const FileLayoutSectionGap& gap : input) {
    const std::uint64_t b = gap.offsetPossibilityBegin();
    const std::uint64_t e = gap.offsetPossibilityEnd();
    const std::uint64_t length = gap.length();
    if (b > position) {
      dataExtents.insert(position, b);
      dataCount += b - position;
    }
    if (dataCount != dataExtents.sum()) {
      LOG_ERROR << std::hex << "Mismatching sums: " << Label("IterPosInSection") << dataCount << kSpace
                << Label("SectionExtentsInView") << dataExtents;
      return kError;
    }
    if (gap.fixed()) {
      if (!addResolvedGap(output, gap)) return kError;
      position = b + length;
      continue;
    }
    if (blockSize == 0 || length % blockSize != 0) {
      LOG_ERROR << std::hex << "Gap not divisible by block size. " << Label("BlockSize") << blockSize << kSpace
                << Label("SourceSectionGap") << gap;
      return kError;
    }
    if (e < b || (e - b) % blockSize != 0) {
      LOG_ERROR << std::hex << "Gap Movability not divisble by block size. " << Label("BlockSize") << blockSize
                << kSpace << Label("SourceSectionGap") << gap;
      return kError;
    }
    const std::uint64_t gapBlocks = length / blockSize;
    const std::uint64_t windowBlocks = gapBlocks + (e - b) / blockSize;
    // Neither product wraps: the window is the gap's length plus its
    // movability, and the block size is a 32-bit value.
    if (std::max(windowBlocks, prefixBlockCount()) * blockSize > maxWindowBytes()) {
      LOG_WARNING << std::hex << "Gap window too large for entropy evaluation. " << Label("WindowBlocks")
                  << windowBlocks << kSpace << Label("BlockSize") << blockSize << kSpace << Label("SourceSectionGap")
                  << gap;
      allResolved = false;
      if (!addResolvedGap(output, gap)) return kError;
      position = b + length;
      continue;
    }
    const std::uint64_t prefixBlocks = std::min(std::max(windowBlocks, prefixBlockCount()), dataCount / blockSize);
    if (prefixBlocks < minPrefixBlockCount()) {
      LOG_WARNING << std::hex << "Not enough prefix blocks for entropy evaluation. "
                  << Label("PrefixBlocksToAnalyze") << prefixBlocks << kSpace << Label("SourceSectionGap") << gap
                  << kSpace << Label("SourceSection") << input;
      allResolved = false;
      if (!addResolvedGap(output, gap)) return kError;
      position = b + length;
      continue;
    }

    block.resize(blockSize);
    std::vector<double> prefixEntropies;
    const std::uint64_t prefixStart = dataCount - prefixBlocks * blockSize;
    for (std::uint64_t k = 0; k < prefixBlocks; ++k) {
      const Utils::Extent inSection(prefixStart + k * blockSize, prefixStart + (k + 1) * blockSize);
      Utils::ExtentSet inView;
      if (!Utils::mapExtentRange(inSection, dataExtents, inView)) {
        LOG_WARNING << std::hex << "Could not map section range to view range. " << Label("PrefixExtentInSection")
                    << inSection << kSpace << Label("PrefixExtentsInView") << inView;
        return kError;
      }
      if (!fillBuffer(block, inView)) {
        LOG_WARNING << std::hex << "Could not read prefix data block. " << Label("PrefixExtentInSection")
                    << inSection << kSpace << Label("PrefixExtentsInView") << inView;
        return kError;
      }
      prefixEntropies.push_back(Utils::byteEntropy(block.data(), block.size()));
    }

    std::vector<double> gapEntropies;
    for (std::uint64_t i = 0; i < windowBlocks; ++i) {
      const Utils::Extent blockExtent(b + i * blockSize, b + (i + 1) * blockSize);
      Utils::ExtentSet inView;
      inView.insert(blockExtent);
      if (!fillBuffer(block, inView)) {
        LOG_WARNING << std::hex << "Could not read gap block data. " << Label("GapBlockExtent") << blockExtent;
        return kError;
      }
      gapEntropies.push_back(Utils::byteEntropy(block.data(), block.size()));
    }

    const EntropyValueStat stat = EntropyValueStat::of(prefixEntropies);
    if (FVerboseDebug) {
      LOG_TRACE << "Prefix entropy: " << Label("PrefixEntropyValues") << prefixEntropies << kSpace
                << Label("PrefixStat") << stat;
      LOG_TRACE << "Gap entropy: " << Label("GapEntropyValues") << gapEntropies;
    }

    const std::optional<std::uint64_t> run = findGapRun(gapEntropies, stat, gapBlocks);
    if (run) {
      const std::uint64_t placedAt = b + *run * blockSize;
      const FileLayoutSectionGap placed(length, placedAt, placedAt);
      if (!addResolvedGap(output, placed)) return kError;
      if (FVerboseDebug) {
        LOG_TRACE << std::hex << "Defined gap from entropy: " << Label("Gap") << placed << kSpace
                  << Label("SourceSectionGap") << gap << kSpace << Label("PrefixEntropyValues") << prefixEntropies
                  << kSpace << Label("GapEntropyValues") << gapEntropies << kSpace << Label("PrefixStat") << stat;
      }
      position = placedAt + length;
    } else {
      if (FVerboseDebug) {
        LOG_TRACE << std::hex << "Couldn't define gap from entropy:" << kSpace << Label("SourceSectionGap") << gap
                  << kSpace << Label("PrefixEntropyValues") << prefixEntropies << kSpace
                  << Label("GapEntropyValues") << gapEntropies << kSpace << Label("PrefixStat") << stat;
      }
      allResolved = false;
      if (!addResolvedGap(output, gap)) return kError;
      position = b + length;
    }
  }
  return allResolved ? kResolved : kImproved;
}

bool EntropyResolver::fillBuffer(std::vector<std::uint8_t>& buffer, const Utils::ExtentSet& extents) {
  if (buffer.size() != extents.sum()) {
    LOG_WARNING << std::hex << "Buffer not sized to match extents. " << Label("BufferSize") << buffer.size()
                << kSpace << Label("ExtentsInView") << extents;
    return false;
  }
  std::size_t index = 0;
  for (const Utils::Extent& extent : extents) {
    for (std::uint64_t offset = extent.begin(); offset < extent.end();) {
      const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(extent.end() - offset, kReadPiece));
      const std::uint8_t* bytes = FView.data(offset, piece);
      if (!bytes) return false;
      std::memcpy(buffer.data() + index, bytes, piece);
      index += piece;
      offset += piece;
    }
  }
  return true;
}

void EntropyResolver::log(Log::ObjectLogger& /*logger*/) const {}

}  // namespace ContentRecognition
