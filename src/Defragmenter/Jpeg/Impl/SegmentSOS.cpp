#include "Defragmenter/Jpeg/Impl/SegmentSOS.h"

#include "Foundation/SaturatingMath.h"
#include "Defragmenter/FileLayoutSectionGap.h"
#include "Defragmenter/Jpeg/Impl/AcRunTable.h"
#include "Defragmenter/Jpeg/Impl/HuffmanTable.h"
#include "Defragmenter/Jpeg/Impl/JpegBitStream.h"
#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegContainer.h"
#include "Defragmenter/Jpeg/Impl/JpegMarkers.h"
#include "Defragmenter/Jpeg/Impl/JpegRecords.h"
#include "Defragmenter/Jpeg/Impl/PlainUnitDecoder.h"
#include "Defragmenter/Jpeg/Impl/SegmentDHT.h"
#include "Defragmenter/Jpeg/Impl/SegmentSOF.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <map>
#include <optional>

namespace ContentRecognition::Jpeg {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

// MCUs a trial gap must let decode before it is taken.
constexpr std::uint32_t kTestBudget = 200;
constexpr std::uint32_t kLastCoefficient = 63;

// The sequential Huffman-coded DCT frames, the only ones whose scans this
// decoding reads correctly: progressive scans hold only some coefficients or
// bits of them, arithmetic coding has no Huffman codes, lossless frames no
// DCT blocks.
bool isSequentialHuffmanFrame(std::uint8_t marker) { return marker == 0xC0 || marker == 0xC1; }

// The value of `size` extra bits: the upper half of the range as it stands,
// the lower half negative.
std::int32_t extendSign(std::uint32_t raw, std::uint32_t size) {
  if (size == 0) return 0;
  if (raw >= (1u << (size - 1))) return static_cast<std::int32_t>(raw);
  return static_cast<std::int32_t>(raw) - static_cast<std::int32_t>((1u << size) - 1);
}

}  // namespace

void SegmentSOS::McuStarts::compact() {
  FEntries.erase(FEntries.begin(), FEntries.begin() + static_cast<std::ptrdiff_t>(FHead));
  FHead = 0;
}

SegmentSOS::SegmentSOS(std::uint64_t parentBegin, std::uint64_t sourceBegin, DefragBlockSize unit)
    : Segment(0xDA, parentBegin, sourceBegin, 0), FUnit(unit) {
  // The gaps found lie on the unit's grid: the resolvers place them by it.
  mutableSection().setGapAlignment(unit.bytes());
}

void SegmentSOS::setMaxGapLength(std::uint64_t length) { FMaxGapLength = Utils::roundDown(length, FUnit.bytes()); }

bool SegmentSOS::readHeader(JpegByteStream& stream, JpegContainer& container) {
  for (std::uint64_t n = 0;; ++n) {
    std::shared_ptr<SegmentDHT> dht = container.findDHT(n);
    if (!dht) break;
    FHuffmanSegments.push_back(std::move(dht));
  }
  if (FHuffmanSegments.empty()) {
    LOG_INFO << std::hex << "Failing: No DHT. " << Label("Stream") << stream << kSpace << Label("Container")
             << container;
    return false;
  }
  const std::shared_ptr<SegmentSOF> frame = container.findSOF();
  if (!frame) {
    LOG_INFO << std::hex << "Failing: No SOF. " << Label("Stream") << stream << kSpace << Label("Container")
             << container;
    return false;
  }
  if (!isSequentialHuffmanFrame(frame->marker())) {
    LOG_INFO << std::hex << "Failing: Not a sequential Huffman-coded frame. " << Label("FrameMarker")
             << markerName(frame->marker()) << kSpace << Label("Stream") << stream;
    return false;
  }

  std::uint32_t maxH = 0;
  std::uint32_t maxV = 0;
  stream.setPosition(section().sourceBegin() + 4);
  JpegSOSHeader header;
  if (!stream.consumeRawValue(header)) {
    LOG_INFO << std::hex << "Failing: Could not read from stream. " << Label("Stream") << stream << kSpace
             << Label("Container") << container;
    return false;
  }
  for (std::uint32_t i = 0; i < header.componentCount(); ++i) {
    JpegSOSComponent entry;
    if (!stream.consumeRawValue(entry)) {
      LOG_INFO << std::hex << "Failing: Could not read from stream. " << Label("Stream") << stream << kSpace
               << Label("Container") << container;
      return false;
    }
    ComponentInfo info;
    info.componentId = entry.selector();
    if (!frame->hasComponent(info.componentId)) {
      LOG_INFO << std::hex << "Failing: Component not found in SOF. " << Label("ComponentId") << info.componentId
               << kSpace << Label("Stream") << stream << kSpace << Label("Container") << container;
      return false;
    }
    const SegmentSOF::ComponentInfo& sampling = frame->component(info.componentId);
    info.horizontalSamplingFactor = sampling.horizontalSamplingFactor;
    info.verticalSamplingFactor = sampling.verticalSamplingFactor;
    info.dataUnitCount = info.horizontalSamplingFactor * info.verticalSamplingFactor;
    maxH = std::max(maxH, info.horizontalSamplingFactor);
    maxV = std::max(maxV, info.verticalSamplingFactor);
    info.dcTableId = entry.dcTableId();
    const auto definesDc = [&](const auto& s) { return s->hasDcTable(info.dcTableId); };
    if (std::none_of(FHuffmanSegments.begin(), FHuffmanSegments.end(), definesDc)) {
      LOG_INFO << std::hex << "Failing: DC table not found in DHT. " << Label("DcTableId") << info.dcTableId
               << kSpace << Label("Stream") << stream << kSpace << Label("Container") << container;
      return false;
    }
    info.acTableId = entry.acTableId();
    const auto definesAc = [&](const auto& s) { return s->hasAcTable(info.acTableId); };
    if (std::none_of(FHuffmanSegments.begin(), FHuffmanSegments.end(), definesAc)) {
      LOG_INFO << std::hex << "Failing: AC table not found in DHT. " << Label("AcTableId") << info.acTableId
               << kSpace << Label("Stream") << stream << kSpace << Label("Container") << container;
      return false;
    }
    FComponents.push_back(info);
    FComponentTables.push_back({&dcTable(info.dcTableId), &acTable(info.acTableId), nullptr});
  }

  // No component, or sampling factors of 0 only, leave the MCU grid undefined.
  if (maxH == 0 || maxV == 0) {
    LOG_INFO << std::dec << "Failing: Scan has no MCU size. " << Label("ComponentCount") << FComponents.size()
             << kSpace << std::hex << Label("Stream") << stream;
    return false;
  }
  const std::uint64_t mcuWidth = 8 * std::uint64_t{maxH};
  const std::uint64_t mcuHeight = 8 * std::uint64_t{maxV};
  FMcusPerLine = (frame->samplesPerLine() + mcuWidth - 1) / mcuWidth;
  FTotalMcus = FMcusPerLine * ((frame->numberOfLines() + mcuHeight - 1) / mcuHeight);
  std::uint64_t unitsPerMcu = 0;
  for (const ComponentInfo& component : FComponents) unitsPerMcu += component.dataUnitCount;
  if (FTotalMcus * unitsPerMcu >= kRunTableUnits) buildRunTables();
  for (std::size_t i = 0; i < FComponents.size(); ++i)
    FUnitTables.insert(FUnitTables.end(), FComponents[i].dataUnitCount, FComponentTables[i]);

  JpegSOSFooter footer;
  if (!stream.consumeRawValue(footer)) return false;
  if (footer.spectralStart() != 0 || footer.spectralEnd() != kLastCoefficient ||
      footer.successiveApproximation() != 0) {
    LOG_INFO << std::hex << "Failing: Not a sequential scan. " << Label("Ss") << std::uint32_t{footer.spectralStart()}
             << kSpace << Label("Se") << std::uint32_t{footer.spectralEnd()} << kSpace << Label("AhAl")
             << std::uint32_t{footer.successiveApproximation()} << kSpace << Label("Stream") << stream;
    return false;
  }
  return true;
}

void SegmentSOS::buildRunTables() {
  std::map<const HuffmanTable*, const AcRunTable*> built;
  for (UnitTables& tables : FComponentTables) {
    if (tables.ac->empty()) continue;
    const AcRunTable*& runs = built[tables.ac];
    if (runs == nullptr) runs = FAcRunTables.emplace_back(std::make_unique<AcRunTable>(*tables.ac)).get();
    tables.acRuns = runs;
  }
}

bool SegmentSOS::parseSegment(JpegByteStream& stream, JpegContainer& container) {
  FDecodedMcus = FSearchMcus = FTriedGaps = FRefusedGaps = 0;
  if (!readHeader(stream, container)) return false;
  FStreamLength = stream.length();

  JpegBitStream bits(stream);
  McuStarts mcuStarts;
  const std::uint64_t unit = FUnit.bytes();
  std::uint64_t i = 0;
  bool result = true;
  // A search restarts at the latest MCU before the failing unit, before a
  // run of zero units a little further back, or before the last gap when
  // the new one would continue it.
  const auto keepStartsFrom = [&](std::uint64_t mcuStart) {
    const std::uint64_t keepBack = (2 + kZeroSearchUnits) * unit;
    const std::uint64_t bytePosition = mcuStart / 8;
    std::uint64_t keepFrom = bytePosition > keepBack ? bytePosition - keepBack : 0;
    if (!FGaps.empty()) keepFrom = std::min(keepFrom, FGaps.back().begin());
    mcuStarts.dropBefore(keepFrom);
    mcuStarts.set(i, mcuStart);
  };
  std::uint64_t ends[kMcuBatch];
  while (true) {
    // Whole MCUs that the fast road decodes, in one go, each recorded as
    // the step below records it.
    if (i < FTotalMcus) {
      std::uint64_t start = bits.position();
      const std::size_t batch = decodePlainMcus(bits, FUnitTables.data(), FUnitTables.size(),
                                                std::min<std::uint64_t>(kMcuBatch, FTotalMcus - i), ends);
      for (std::size_t j = 0; j < batch; ++j) {
        keepStartsFrom(start);
        ++FDecodedMcus;
        ++i;
        start = ends[j];
      }
    }
    const std::uint64_t x = i % FMcusPerLine;
    const std::uint64_t y = i / FMcusPerLine;
    // Every MCU decoded, yet data goes on where a marker should follow: wiped
    // space before may have decoded as data units.
    const bool pastLast = i >= FTotalMcus;
    if (pastLast && (FMaxGapLength == 0 || markerFollows(bits))) break;
    keepStartsFrom(bits.position());
    if (!pastLast) {
      ++FDecodedMcus;
      if (parseMcu(bits)) {
        ++i;
        continue;
      }
    }
    if (FMaxGapLength == 0) {
      LOG_INFO << std::dec << "Failing: Could not parse MCU. " << Label("X") << x << kSpace << Label("Y") << y
               << kSpace << std::hex << Label("Stream") << bits << kSpace << Label("Container") << container;
      result = false;
      break;
    }
    if (verboseDebug()) {
      LOG_TRACE << std::dec << "Could not parse MCU, starting search for gap. " << Label("X") << x << kSpace
                << Label("Y") << y << kSpace << std::hex << Label("Stream") << bits << kSpace << Label("Container")
                << container;
    }
    Utils::Extent gap;
    // Without such a gap the data after the last MCU is the container's to judge.
    if (pastLast && !determineGap(stream, bits, i, mcuStarts, gap, true)) break;
    if (!pastLast && !determineGap(stream, bits, i, mcuStarts, gap)) {
      LOG_INFO << std::dec << "Failing: Could not find gap. " << Label("X") << x << kSpace << Label("Y") << y
               << kSpace << std::hex << Label("Stream") << bits << kSpace << Label("Container") << container;
      result = false;
      break;
    }
    // A gap that continues the last one is the last one grown.
    if (!FGaps.empty() && FGaps.back().begin() == gap.begin()) FGaps.back() = gap;
    else FGaps.push_back(gap);
  }

  for (const Utils::Extent& gap : FGaps) {
    const GapAddResult added = mutableSection().addGap(FileLayoutSectionGap(gap.size(), gap.begin(), gap.begin()));
    if (added) continue;
    ++FRefusedGaps;
    LOG_WARNING << std::hex << "Section refused a gap at 0x" << gap.begin() << ": " << added.name() << kSpace
                << Label("Gap") << gap << kSpace << Label("Stream") << stream;
  }
  if (!result) return false;
  bits.skipToEndOfByte();
  mutableSection().setSourceEndAndLength(stream.position());
  return true;
}

bool SegmentSOS::parseMcu(JpegBitStream& bits) {
  const std::size_t units = FUnitTables.size();
  std::size_t plain = decodePlainUnits(bits, FUnitTables.data(), units);
  if (plain == units) return true;
  // The rest unit by unit, from the first one the plain road left.
  for (std::size_t i = 0; i < FComponents.size(); ++i) {
    const std::uint32_t count = FComponents[i].dataUnitCount;
    if (plain >= count) {
      plain -= count;
      continue;
    }
    const auto first = static_cast<std::uint32_t>(plain);
    plain = 0;
    if (parseComponent(bits, FComponents[i], FComponentTables[i], first)) continue;
    if (verboseDebug()) LOG_TRACE << std::hex << "Failing: Could not parse component. " << Label("Stream") << bits;
    return false;
  }
  return true;
}

bool SegmentSOS::parseComponent(JpegBitStream& bits, const ComponentInfo& component, const UnitTables& tables,
                                std::uint32_t firstUnit) {
  const HuffmanTable& dc = *tables.dc;
  const HuffmanTable& ac = *tables.ac;
  // A restart marker restarts the component's data units; it is consumed,
  // so the loop advances through the data.
  const auto restartAt = [&](std::uint32_t& unit) {
    std::uint8_t marker = 0;
    bits.consumeMarker(marker);
    if (isRstMarker(marker)) {
      unit = 0;
      return true;
    }
    if (verboseDebug()) LOG_TRACE << "Expected RST, got " << markerName(marker);
    return false;
  };

  std::uint32_t unit = firstUnit;
  while (unit < component.dataUnitCount) {
    if (decodePlainUnits(bits, &tables, 1) == 1) {
      ++unit;
      continue;
    }
    std::int32_t value = 0;
    std::uint32_t runLength = 0;
    const EDecode dcStatus = decodeValue(bits, dc, value, runLength);
    if (dcStatus == EDecode::Marker) {
      if (!restartAt(unit)) return false;
      continue;
    }
    if (dcStatus == EDecode::Failed) {
      if (verboseDebug()) LOG_TRACE << std::hex << "Failing: Could not read next value. " << Label("Stream") << bits;
      return false;
    }

    std::int32_t k = 0;
    bool markerMet = false;
    while (k < static_cast<std::int32_t>(kLastCoefficient)) {
      const EDecode status = decodeValue(bits, ac, value, runLength);
      if (status == EDecode::Marker) {
        markerMet = true;
        break;
      }
      if (status == EDecode::Failed) {
        if (verboseDebug()) LOG_TRACE << std::hex << "Failing: Could not read next value. " << Label("Stream") << bits;
        return false;
      }
      if (value == noValueMark) {
        k = kLastCoefficient;
        break;
      }
      k += static_cast<std::int32_t>(runLength) + 1;
    }
    if (markerMet) {
      if (!restartAt(unit)) return false;
      continue;
    }
    if (k != static_cast<std::int32_t>(kLastCoefficient)) {
      if (verboseDebug()) {
        LOG_TRACE << std::hex << "Failing: Invalid count. " << Label("Stream") << bits << kSpace << Label("Count")
                  << k;
      }
      return false;
    }
    ++unit;
  }
  return true;
}

SegmentSOS::EDecode SegmentSOS::decodeValue(JpegBitStream& bits, const HuffmanTable& table, std::int32_t& value,
                                            std::uint32_t& runLength) {
  std::uint16_t symbol = 0;
  std::uint64_t window = 0;
  std::uint32_t length = 0;
  // Most values lie in plain data: one look at 64 bits decodes the code and
  // its extra bits. Stuffing, markers and failures take the road below.
  if (bits.peekPlain(window) && table.lookup(static_cast<std::uint32_t>(window >> 48), length, symbol)) {
    if (symbol == 0) {
      bits.skipPlain(length);
      value = noValueMark;
      return EDecode::Decoded;
    }
    runLength = (symbol >> 4) & 0x0F;
    const std::uint32_t size = symbol & 0x0F;
    const std::uint32_t raw = size == 0 ? 0 : static_cast<std::uint32_t>((window << length) >> (64 - size));
    bits.skipPlain(length + size);
    value = extendSign(raw, size);
    return EDecode::Decoded;
  }
  switch (table.extractCode(bits, symbol)) {
    case ECodeRead::Symbol:
      break;
    case ECodeRead::Marker:
      return EDecode::Marker;
    case ECodeRead::NoCode:
    case ECodeRead::ReadFailed:
      return EDecode::Failed;
  }
  if (symbol == 0) {
    value = noValueMark;
    return EDecode::Decoded;
  }
  runLength = (symbol >> 4) & 0x0F;
  const std::uint32_t size = symbol & 0x0F;
  std::uint32_t raw = 0;
  std::uint32_t read = 0;
  const EBitRead status = bits.read(size, raw, read);
  if (status == EBitRead::Failed) return EDecode::Failed;
  if (status == EBitRead::Marker && read < size) return EDecode::Marker;
  value = extendSign(raw, size);
  return EDecode::Decoded;
}

std::vector<Utils::Extent> SegmentSOS::zeroRuns(JpegByteStream& stream, std::uint64_t lowest,
                                                std::uint64_t before) const {
  const std::uint64_t unit = FUnit.bytes();
  // The slack after a file's last bytes in its cluster, or a wiped cluster.
  const auto zeroUnit = [&](std::uint64_t begin) {
    for (std::uint64_t p = begin + unit - kZeroTail; p < begin + unit; ++p)
      if (stream.byteAt(p) != 0) return false;
    return true;
  };
  std::vector<Utils::Extent> runs;
  std::uint64_t runEnd = 0;
  for (std::uint64_t begin = before; begin >= lowest + unit;) {
    begin -= unit;
    const bool zero = zeroUnit(begin);
    if (zero && runEnd == 0) runEnd = begin + unit;
    if (!zero && runEnd != 0) {
      runs.emplace_back(begin + unit, runEnd);
      runEnd = 0;
    }
  }
  if (runEnd != 0) runs.emplace_back(lowest, runEnd);
  return runs;
}

bool SegmentSOS::determineGap(JpegByteStream& stream, JpegBitStream& bits, std::uint64_t& mcuIndex,
                              McuStarts& mcuStarts, Utils::Extent& gap, bool zerosOnly) {
  const std::uint64_t unit = FUnit.bytes();
  const std::uint64_t failingPosition = bits.bytePosition() + 3;
  const std::uint64_t failingPositionRounded = Utils::roundDown(failingPosition, static_cast<std::uint32_t>(unit));
  if (verboseDebug()) {
    LOG_TRACE << std::hex << "Starting search for gap at " << Label("FailingPositionRounded")
              << failingPositionRounded << kSpace << Label("FailingPosition") << failingPosition;
  }
  // Read before any trial gap moves the stream's positions off the source's.
  const std::uint64_t lastGapEnd = FGaps.empty() ? 0 : FGaps.back().end();
  const std::uint64_t searchBack = kZeroSearchUnits * unit;
  const std::uint64_t lowest =
      std::max(lastGapEnd, failingPositionRounded > searchBack ? failingPositionRounded - searchBack : 0);
  std::vector<Utils::Extent> trials;
  if (lowest < failingPositionRounded) trials = zeroRuns(stream, lowest, failingPositionRounded);
  if (trials.empty()) {
    return !zerosOnly && searchGapAt(bits, failingPositionRounded, unit, true, mcuIndex, mcuStarts, gap);
  }

  // Zero bytes (and often a short file before them) decode as data units
  // under most Huffman tables: decoding runs on through wiped space or
  // cluster slack and fails only behind it, in the file's next run, where a
  // gap that keeps the zeros can still pass its test once the codes fall
  // back into step. So a gap is also tried where each run of units ending in
  // zeros begins, at least as long as the run, and the one whose decoding
  // then goes furthest is taken: through the last MCU to a marker beats any
  // other, the zeros' gap wins a tie.
  struct Choice {
    bool complete = false;
    std::uint64_t reach = 0;
    McuStarts starts;
    std::uint64_t mcuIndex = 0;
    std::uint64_t bitPosition = 0;
    Utils::Extent gap;
  };
  if (!zerosOnly) trials.emplace_back(failingPositionRounded, failingPositionRounded + unit);
  const McuStarts kept = mcuStarts;
  std::optional<Choice> best;
  for (const Utils::Extent& least : trials) {
    Choice trial;
    trial.starts = kept;
    trial.mcuIndex = mcuIndex;
    if (!searchGapAt(bits, least.begin(), least.size(), least.begin() == failingPositionRounded, trial.mcuIndex,
                     trial.starts, trial.gap)) continue;
    trial.bitPosition = bits.position();
    measureReach(bits, trial.starts, trial.mcuIndex, trial.complete, trial.reach);
    if (verboseDebug()) {
      LOG_TRACE << std::hex << "Gap decodes on " << Label("Gap") << trial.gap << kSpace << Label("Complete")
                << trial.complete << kSpace << Label("Reach") << trial.reach;
    }
    const bool better = !best || (trial.complete && !best->complete) ||
                        (trial.complete == best->complete && trial.reach > best->reach);
    if (better) best = std::move(trial);
    if (best->complete) break;
  }
  mcuStarts = kept;
  // After the last MCU only a gap that lets the scan end at its marker will do.
  if (!best || (zerosOnly && !best->complete)) return false;
  mcuStarts = std::move(best->starts);
  mcuIndex = best->mcuIndex;
  gap = best->gap;
  bits.seek(best->bitPosition);
  return true;
}

void SegmentSOS::measureReach(JpegBitStream& bits, McuStarts starts, std::uint64_t mcuIndex, bool& complete,
                              std::uint64_t& reach) {
  const std::uint64_t unit = FUnit.bytes();
  // One more gap may follow before the scan ends: a search as the scan's own.
  bool searched = false;
  reach = 0;
  while (mcuIndex < FTotalMcus && FSearchMcus < kMaxSearchMcus) {
    starts.dropBefore(bits.bytePosition() > 2 * unit ? bits.bytePosition() - 2 * unit : 0);
    starts.set(mcuIndex, bits.position());
    ++FDecodedMcus;
    ++FSearchMcus;
    if (parseMcu(bits)) {
      ++mcuIndex;
      continue;
    }
    reach = bits.bytePosition();
    Utils::Extent next;
    const std::uint64_t failing = Utils::roundDown(reach + 3, static_cast<std::uint32_t>(unit));
    if (searched || !searchGapAt(bits, failing, unit, true, mcuIndex, starts, next)) break;
    searched = true;
    reach = 0;
  }
  complete = mcuIndex == FTotalMcus && markerFollows(bits);
  if (reach == 0) reach = bits.bytePosition();
}

bool SegmentSOS::markerFollows(JpegBitStream& bits) {
  const std::uint64_t at = bits.position();
  bits.skipToEndOfByte();
  std::uint32_t value = 0;
  std::uint32_t read = 0;
  const bool marker = bits.peek(8, value, read) == EBitRead::Marker && read == 0;
  bits.seek(at);
  return marker;
}

bool SegmentSOS::searchGapAt(JpegBitStream& bits, std::uint64_t failingPositionRounded, std::uint64_t leastSize,
                             bool pastFailure, std::uint64_t& mcuIndex, McuStarts& mcuStarts, Utils::Extent& gap) {
  const std::uint64_t unit = FUnit.bytes();
  // Foreign data that starts where the last gap ended means that gap was too
  // short: the trial grows it instead of placing a second one behind it.
  std::uint64_t gapBegin = failingPositionRounded;
  std::uint64_t grownFrom = 0;
  if (!FGaps.empty() && FGaps.back().end() == failingPositionRounded) {
    gapBegin = FGaps.back().begin();
    grownFrom = FGaps.back().size();
  }

  // From the failing MCU the trial decodes on for kTestBudget MCUs past it;
  // from wiped space further back, the MCUs it decoded since were none of
  // the file's: the trial decodes kTestBudget MCUs.
  std::uint64_t budget = kTestBudget;
  std::uint64_t r = mcuIndex;
  while (true) {
    if (r == 0 || r < mcuStarts.first()) return false;
    if (mcuStarts.at(r) / 8 < gapBegin) break;
    --r;
    if (pastFailure) ++budget;
  }

  // Below 4 KiB a gap of any multiple of the unit is tried only up to
  // kFineGapSpan; beyond, sizes go on in 4 KiB steps, so that a card of
  // 512-byte clusters costs at most kFineGapSpan / unit more trials per gap
  // than one of 4 KiB, not eight times as many for every gap size.
  for (std::uint64_t size = leastSize;; size += size - leastSize < kFineGapSpan ? unit : std::max(unit, kCoarseStep)) {
    const std::uint64_t length = grownFrom + size;
    if (length >= FMaxGapLength || gapBegin + length >= FStreamLength || FSearchMcus >= kMaxSearchMcus) {
      if (verboseDebug()) LOG_TRACE << std::hex << "Couldn't find gap: " << Label("FailingPositionRounded") << gapBegin;
      return false;
    }
    ++FTriedGaps;
    bits.seekWithGap(gapBegin, length, mcuStarts.at(r));
    const auto sourcePosition = [&] {
      const std::uint64_t position = bits.position();
      return bits.bytePosition() < gapBegin ? position : position + 8 * length;
    };
    const std::uint64_t end = std::min(r + budget, FTotalMcus);
    std::uint64_t j = r;
    bool passed = true;
    for (; j < end; ++j) {
      mcuStarts.set(j, sourcePosition());
      ++FDecodedMcus;
      ++FSearchMcus;
      if (!parseMcu(bits)) {
        passed = false;
        break;
      }
    }
    if (passed) {
      mcuIndex = j;
      if (verboseDebug()) {
        LOG_TRACE << std::hex << "Found gap: " << Label("FailingPositionRounded") << gapBegin << kSpace
                  << Label("GapSize") << length;
      }
      gap = Utils::Extent(gapBegin, gapBegin + length);
      bits.seek(sourcePosition());
      return true;
    }
    if (verboseDebug() && j > r) {
      LOG_TRACE << std::dec << "Test failed after " << j - r << " MCUs. " << std::hex << Label("GapSize") << length;
    }
    if (bits.bytePosition() + unit < gapBegin) {
      LOG_WARNING << std::hex << "Unhandled gap search state, failure position changed. "
                  << Label("FailingPositionRounded") << gapBegin << kSpace << Label("BytePosition")
                  << bits.bytePosition();
      return false;
    }
  }
}

const HuffmanTable& SegmentSOS::dcTable(std::uint32_t selector) const {
  for (const auto& segment : FHuffmanSegments)
    if (segment->hasDcTable(selector)) return segment->dcTable(selector);
  LOG_ERROR << std::dec << "Couldn't find DC Table " << Label("Selector") << selector;
  return HuffmanTable::emptyTable();
}

const HuffmanTable& SegmentSOS::acTable(std::uint32_t selector) const {
  for (const auto& segment : FHuffmanSegments)
    if (segment->hasAcTable(selector)) return segment->acTable(selector);
  LOG_ERROR << std::dec << "Couldn't find AC Table " << Label("Selector") << selector;
  return HuffmanTable::emptyTable();
}

std::shared_ptr<SegmentSOS> findSOS(const JpegContainer& container) {
  for (const auto& segment : container)
    if (isSosMarker(segment->marker())) return std::static_pointer_cast<SegmentSOS>(segment);
  return nullptr;
}

}  // namespace ContentRecognition::Jpeg
