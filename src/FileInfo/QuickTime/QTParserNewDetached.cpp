// The layouts in which the head atoms and the media data do not form one run
// of atoms from the start of the view, and the sample tables that say where
// the media data must lie.

#include "FileInfo/QuickTime/QTParserNew.h"

#include "FileInfo/QuickTime/QTAtomTypes.h"
#include "FileInfo/QuickTime/SampleTables.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <ios>
#include <limits>

namespace FileInf {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

constexpr std::uint32_t detachedTypeMdat = qtType("mdat");
constexpr std::uint32_t detachedTypeMoov = qtType("moov");

std::uint64_t endOf(const QuickTimeAtomInfo& atom) { return atom.positionInLogicalFile() + atom.size(); }

}  // namespace

// ---- layout 1: head atoms, then an mdat of size 0 ----

bool QTParserNew::isZeroSizeMdat(std::uint64_t position) {
  const auto header = QTAtom64::tryRead(*this, position);
  if (!header) {
    LOG_DEBUG << std::hex << "Unable to read atom at " << Label("AbsolutePos") << absoluteOffset(position);
    return false;
  }
  return header->atom.type == detachedTypeMdat && header->atomSize() == 0;
}

ParseResult QTParserNew::acceptZeroSizeMdat(QuickTimeFile& file, std::uint64_t headEnd) {
  if (file.atomsByType.count(detachedTypeMoov) == 0) {
    // A recording cut before its index was written (a camera whose battery
    // died): no table says where its media data ends, so it runs to the end
    // of the view; a caller over a whole device bounds it.
    if (FVerboseDebug) LOG_DEBUG << "Media data of size 0 and no movie atom: a recording cut before its index";
    FFile = file;
    FFile.extents.append(FFile.atoms.front().first, headEnd);
    FFile.extents.append(headEnd, byteSize());
    return ParseResult::Parsed;
  }
  if (FVerboseDebug) LOG_DEBUG << "Collecting sample offsets";
  SampleLocations samples;
  if (!collectUsableSamples(file, samples)) {
    if (FVerboseDebug) LOG_WARNING << "Unable to parse sample locations. Failing file";
    return ParseResult::NotMine;
  }
  FFile = file;
  FFile.extents.append(FFile.atoms.front().first, headEnd);
  // Samples that the table places past the data were never written: the file
  // ends with the view.
  FFile.extents.append(headEnd, std::min(samples.endOffset, byteSize()));
  return ParseResult::Parsed;
}

// ---- layout 2: media data first, the head atoms further on ----

ParseResult QTParserNew::findHeadBehindMdat(QuickTimeFile& file, std::uint64_t headEnd) {
  if (FVerboseDebug) LOG_DEBUG << "Scanning for ftyp";
  const std::uint64_t to = std::min(Utils::satAdd(headEnd, ftypSearchWindow), byteSize());
  QTParserNew::AtomPtr mdatNode;
  for (const auto& entry : file.atoms)
    if (entry.second->type() == detachedTypeMdat) mdatNode = entry.second;

  QuickTimeFile candidate;
  if (!scanForFtyp(headEnd, to, mdatNode, candidate)) {
    LOG_WARNING << "Suitable ftyp not found, failing file";
    return ParseResult::NotMine;
  }
  const std::uint64_t headStart = candidate.atoms.front().first;
  if (FVerboseDebug) LOG_DEBUG << std::hex << "Ftyp found at " << absoluteOffset(headStart);

  const std::uint64_t candidateEnd = endOf(*candidate.atoms.back().second);
  candidate.extents.append(headStart, headStart + candidateEnd);
  candidate.extents.append(file.atoms.front().first, headEnd);
  // The media atoms follow the head in the reassembled file; they are keyed
  // by that logical position, not by their place in the view.
  std::uint64_t logical = candidateEnd;
  for (const auto& entry : file.atoms) {
    const AtomPtr& media = entry.second;
    candidate.atoms.emplace_back(
        logical, std::make_shared<QuickTimeAtomInfo>(logical, media->positionInParserView(), media->type(), media->size()));
    logical += media->size();
  }
  FFile = candidate;
  return ParseResult::Parsed;
}

bool QTParserNew::scanForFtyp(std::uint64_t from, std::uint64_t to, const AtomPtr& mdatNode, QuickTimeFile& candidate) {
  if (FVerboseDebug)
    LOG_DEBUG << std::hex << "Starting scan for ftyp at " << Label("AbsolutePos") << absoluteOffset(from);
  static const char pattern[] = {'f', 't', 'y', 'p'};
  // The type lies 4 bytes into the header, which itself starts at or after `from`.
  std::int64_t q = find(pattern, 4, from + 4, to);
  while (q >= 0) {
    if (isFtypForMdatNode(static_cast<std::uint64_t>(q) - 4, mdatNode, candidate)) return true;
    q = find(pattern, 4, static_cast<std::uint64_t>(q) + 4, to);
  }
  return false;
}

bool QTParserNew::isFtypForMdatNode(std::uint64_t candidatePosition, const AtomPtr& mdatNode, QuickTimeFile& candidate) {
  if (FVerboseDebug)
    LOG_DEBUG << std::hex << "Checking possible ftyp at at " << Label("AbsolutePos") << absoluteOffset(candidatePosition);
  candidate.clear();
  // With an mdat already known, the head's own walk stops at the next mdat
  // (unless a moof or an empty mdat comes first).
  const auto marker = candidate.atomsByType.emplace(detachedTypeMdat, mdatNode);
  if (failed(buildAtomTree(candidatePosition, candidate))) return false;
  candidate.atomsByType.erase(marker);
  if (candidate.atoms.empty()) return false;

  SampleLocations samples;
  if (!collectUsableSamples(candidate, samples)) return false;
  // The media data of the reassembled file starts right behind the head, and
  // it is expected at the start of the view.
  return isMdatForSamples(0, endOf(*candidate.atoms.back().second), samples);
}

// ---- layout 3: head atoms first, the media data further on ----

ParseResult QTParserNew::findMdatBehindHead(QuickTimeFile& file, std::uint64_t headEnd) {
  if (FVerboseDebug) LOG_DEBUG << "Collecting sample offsets";
  SampleLocations samples;
  if (!collectUsableSamples(file, samples)) {
    if (FVerboseDebug) LOG_WARNING << "Unable to parse sample locations. Failing file";
    return ParseResult::NotMine;
  }
  if (FVerboseDebug) LOG_DEBUG << "Scanning for mdat";
  const std::uint64_t to = std::min(Utils::satAdd(headEnd, mdatSearchWindow), byteSize());
  std::uint64_t mdatPosition = 0;
  if (!scanForMdat(headEnd, to, headEnd, samples, mdatPosition)) {
    if (FVerboseDebug) LOG_WARNING << "Suitable mdat not found, failing file";
    return ParseResult::NotMine;
  }
  if (FVerboseDebug) LOG_DEBUG << std::hex << "Mdat found at " << absoluteOffset(mdatPosition);

  const std::size_t headCount = file.atoms.size();
  appendDetachedMdat(file, mdatPosition);
  // An mdat that cannot be taken as an atom (size 0 or past the data) gives
  // no media data: the head alone is no recoverable movie.
  if (file.atoms.size() == headCount) {
    if (FVerboseDebug) LOG_WARNING << "Suitable mdat not found, failing file";
    return ParseResult::NotMine;
  }
  file.extents.append(file.atoms.front().first, headEnd);
  file.extents.append(mdatPosition, file.atoms.back().first + file.atoms.back().second->size());
  FFile = file;
  return ParseResult::Parsed;
}

bool QTParserNew::scanForMdat(std::uint64_t from, std::uint64_t to, std::uint64_t headEnd,
                              const SampleLocations& samples, std::uint64_t& mdatPosition) {
  if (FVerboseDebug)
    LOG_DEBUG << std::hex << "Starting scan for mdat at " << Label("AbsolutePos") << absoluteOffset(from);
  static const char pattern[] = {'m', 'd', 'a', 't'};
  std::int64_t q = find(pattern, 4, from + 4, to);
  while (q >= 0) {
    const std::uint64_t candidate = static_cast<std::uint64_t>(q) - 4;
    if (isMdatForSamples(candidate, headEnd, samples)) {
      mdatPosition = candidate;
      return true;
    }
    q = find(pattern, 4, static_cast<std::uint64_t>(q) + 4, to);
  }
  return false;
}

bool QTParserNew::isMdatForSamples(std::uint64_t candidatePosition, std::uint64_t headEnd,
                                   const SampleLocations& samples) {
  if (FVerboseDebug)
    LOG_DEBUG << std::hex << "Checking possible mdat at at " << Label("AbsolutePos") << absoluteOffset(candidatePosition);
  const std::size_t n = samples.offsets.size();
  std::size_t k = 0;
  while (k < n) {
    const std::uint64_t d = samples.offsets[k];
    if (d >= headEnd) {
      const std::uint64_t distance = d - headEnd;
      const auto at = Utils::checkedAdd(candidatePosition, distance);
      if (!at) break;
      const std::uint8_t* b = data(*at, 8);
      if (b == nullptr) break;
      std::uint8_t bytes[8];
      std::copy(b, b + 8, bytes);
      if (!isPlausibleSampleStart(bytes, k)) break;
    }
    ++k;
  }
  // A table without samples places nothing and proves nothing.
  if (n != 0 && static_cast<double>(k) >= 0.9 * static_cast<double>(n)) {
    if (FVerboseDebug)
      LOG_DEBUG << std::hex << "Mdat at " << Label("AbsolutePos") << absoluteOffset(candidatePosition) << kSpace
                << " matches samples";
    return true;
  }
  if (FVerboseDebug)
    LOG_DEBUG << std::hex << "Possible mdat at at " << Label("AbsolutePos") << absoluteOffset(candidatePosition)
              << kSpace << " doesn't match. " << Label("CurrentSampleIndex") << k << kSpace << Label("SampleCount")
              << n;
  return false;
}

bool QTParserNew::isPlausibleSampleStart(const std::uint8_t (&b)[8], std::uint64_t sampleIndex) {
  if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[3] == 0xDB) return true;  // JPEG with its tables
  if (b[0] == 0 && b[1] < 0x10) {  // a length prefix below 1 MiB
    if (sampleIndex == 0) return true;
    return std::any_of(std::begin(b), std::end(b), [](std::uint8_t v) { return v != 0; });
  }
  return false;
}

void QTParserNew::appendDetachedMdat(QuickTimeFile& file, std::uint64_t mdatPosition) {
  if (FVerboseDebug)
    LOG_DEBUG << std::hex << "Append detached mdat at " << Label("AbsolutePos") << absoluteOffset(mdatPosition);
  std::uint64_t logical = endOf(*file.atoms.back().second);
  std::uint64_t p = mdatPosition;
  for (;;) {
    AtomPtr atom = createAtomInfo(logical, p);
    if (!atom || !canAppendTopLevelAtom(atom, file)) return;
    file.atomsByType.emplace(atom->type(), atom);
    file.atoms.emplace_back(p, atom);
    p += atom->size();
    logical += atom->size();
    buildChildTree(*atom, 1);
  }
}

// ---- sample locations ----

bool QTParserNew::collectUsableSamples(const QuickTimeFile& file, SampleLocations& out) {
  return collectVideoSampleLocations(file, out) && !out.offsets.empty();
}

bool QTParserNew::collectVideoSampleLocations(const QuickTimeFile& file, SampleLocations& out) {
  AtomPtr moov;
  for (const auto& entry : file.atoms) {
    if (entry.second->type() == detachedTypeMoov) {
      moov = entry.second;
      break;
    }
  }
  if (!moov) return false;

  AtomPtr stbl;
  for (const auto& [position, trak] : moov->children()) {
    if (trak->type() != qtType("trak")) continue;
    const AtomPtr mdia = trak->singleChildOfType(qtType("mdia"));
    const AtomPtr minf = mdia ? mdia->singleChildOfType(qtType("minf")) : nullptr;
    if (!minf || !minf->singleChildOfType(qtType("vmhd"))) continue;
    stbl = minf->singleChildOfType(qtType("stbl"));
    if (stbl) break;
  }
  if (!stbl) return false;

  const AtomPtr stsz = stbl->singleChildOfType(qtType("stsz"));
  const AtomPtr stsc = stbl->singleChildOfType(qtType("stsc"));
  const AtomPtr co64 = stbl->singleChildOfType(qtType("co64"));
  const AtomPtr stco = stbl->singleChildOfType(qtType("stco"));
  if (!stsz) {
    LOG_DEBUG << "No stsz";
    return false;
  }
  if (!stsc) {
    LOG_DEBUG << "No stsc";
    return false;
  }
  if (co64) return extractSampleLocations(*stsz, *stsc, *co64, out);
  if (stco) return extractSampleLocations(*stsz, *stsc, *stco, out);
  LOG_DEBUG << "No co64 or stco";
  return false;
}

bool QTParserNew::extractSampleLocations(const QuickTimeAtomInfo& stsz, const QuickTimeAtomInfo& stsc,
                                         const QuickTimeAtomInfo& chunkTable, SampleLocations& out) {
  // The tables' bodies follow an 8-byte header and the version and flags.
  constexpr std::uint64_t kBodyAt = 12;
  const auto body = [](const QuickTimeAtomInfo& atom) { return atom.positionInParserView() + kBodyAt; };
  const auto length = [](const QuickTimeAtomInfo& atom) { return Utils::satSub(atom.size(), kBodyAt); };

  SampleSizeTable sizes;
  const ESampleTableRead sizesRead = readSampleSizes(*this, body(stsz), length(stsz), maxSampleCount, sizes);
  const std::uint32_t sampleCount = sizes.count;
  if (sizesRead == ESampleTableRead::TooManyEntries || sampleCount > maxSampleCount) {
    LOG_WARNING << "Too many samples: " << sampleCount;
    return true;
  }
  // No samples: no last sample to end the media data.
  if (sampleCount == 0) return false;

  // Every chunk holds a sample: neither table needs more entries than there
  // are samples.
  std::vector<SampleToChunkRun> runs;
  std::vector<std::uint64_t> chunks;
  const bool wide = chunkTable.type() == qtType("co64");
  if (sizesRead != ESampleTableRead::Read ||
      readSampleToChunk(*this, body(stsc), length(stsc), maxSampleCount, runs) != ESampleTableRead::Read ||
      readChunkOffsets(*this, body(chunkTable), length(chunkTable), wide, maxSampleCount, chunks) !=
          ESampleTableRead::Read) {
    LOG_DEBUG << std::hex << "Sample table larger than its atom " << Label("SampleCount") << sampleCount << kSpace
              << Label("STSCEntryCount") << runs.size() << kSpace << Label("ChunkCount") << chunks.size();
    return false;
  }

  std::vector<std::uint64_t> offsets(sampleCount);
  const SamplePlacementResult placed = placeSamples(
      runs, chunks, sampleCount, [&sizes](std::uint32_t k) { return sizes.sizeOf(k); },
      [&offsets](const PlacedSample& sample) { offsets[sample.index] = sample.offset; });
  if (placed.verdict != ESamplePlacement::Placed) {
    LOG_ERROR << std::hex << "Invalid state: " << Label("ChunkIndex") << Utils::satSub(placed.chunk, 1) << kSpace
              << Label("ChunkCount") << chunks.size() << kSpace << Label("STSCEntryIndex") << placed.run << kSpace
              << Label("STSCEntryCount") << runs.size() << kSpace << Label("SampleIndex") << placed.samples << kSpace
              << Label("SampleCount") << sampleCount << kSpace << samplePlacementName(placed.verdict);
    return false;
  }
  out.endOffset = offsets[sampleCount - 1] + sizes.sizeOf(sampleCount - 1);
  out.offsets = std::move(offsets);
  return true;
}

}  // namespace FileInf
