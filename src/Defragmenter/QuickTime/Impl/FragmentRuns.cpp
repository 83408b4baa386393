#include "Defragmenter/QuickTime/Impl/FragmentRuns.h"

#include "BlockIO/DataAccessError.h"
#include "BlockIO/DataView.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Foundation/ByteOrder.h"

#include <algorithm>

namespace ContentRecognition::QuickTime {

namespace {

// Boxes looked at in one list: a real moof holds a few trafs.
constexpr int kMaxBoxesInList = 1024;
// Samples one fragment may list: a minute of 240 frames a second, and audio.
constexpr std::uint64_t kMaxFragmentSamples = 1 << 20;

std::uint32_t be32At(Utils::DataView& view, std::uint64_t offset) {
  return Utils::loadBE32(view.atp<std::uint8_t>(offset, 4));
}

std::uint64_t be64At(Utils::DataView& view, std::uint64_t offset) {
  return std::uint64_t{be32At(view, offset)} << 32 | be32At(view, offset + 4);
}

// Calls visit(type, payloadBegin, boxEnd) for each box of the list at
// [begin, end); false when a box's size is damaged or visit says so.
template <typename Visit>
bool forEachBox(Utils::DataView& view, std::uint64_t begin, std::uint64_t end, Visit&& visit) {
  std::uint64_t p = begin;
  for (int count = 0; p < end; ++count) {
    if (count == kMaxBoxesInList || end - p < 8) return false;
    std::uint64_t size = be32At(view, p);
    const std::uint32_t type = be32At(view, p + 4);
    std::uint64_t header = 8;
    if (size == 1) {
      if (end - p < 16) return false;
      size = be64At(view, p + 8);
      header = 16;
    } else if (size == 0) {
      size = end - p;
    }
    if (size < header || size > end - p) return false;
    if (!visit(type, p + header, p + size)) return false;
    p += size;
  }
  return true;
}

}  // namespace

std::map<std::uint32_t, std::uint32_t> trackDefaultSampleSizes(Utils::DataView& view, std::uint64_t begin,
                                                               std::uint64_t end) {
  std::map<std::uint32_t, std::uint32_t> sizes;
  try {
    (void)forEachBox(view, begin, end, [&](std::uint32_t type, std::uint64_t from, std::uint64_t to) {
      if (type != qtType("mvex")) return true;
      return forEachBox(view, from, to, [&](std::uint32_t child, std::uint64_t at, std::uint64_t childEnd) {
        // version and flags, track_ID, description index, duration, size, flags
        if (child == qtType("trex") && childEnd - at >= 24) sizes[be32At(view, at + 4)] = be32At(view, at + 16);
        return true;
      });
    });
  } catch (const Utils::DataAccessError&) {
    // What was read before the damage stays.
  }
  return sizes;
}

bool readFragmentSamples(Utils::DataView& view, std::uint64_t fileOrigin, std::uint64_t moofBegin,
                         std::uint64_t begin, std::uint64_t end,
                         const std::map<std::uint32_t, std::uint32_t>& defaultSizes, std::uint64_t maxSamples,
                         std::vector<FragmentSample>& samples) {
  // Where the previous track fragment's data ended: the base of a traf that
  // names none and does not count from the moof.
  std::uint64_t previousEnd = moofBegin;
  try {
    return forEachBox(view, begin, end, [&](std::uint32_t type, std::uint64_t from, std::uint64_t to) {
      if (type != qtType("traf")) return true;
      bool headerSeen = false;
      std::uint32_t trackId = 0;
      std::uint64_t base = previousEnd;
      std::uint32_t defaultSize = 0;
      bool hasDefaultSize = false;
      std::uint64_t next = 0;  // where a run without a data offset begins
      return forEachBox(view, from, to, [&](std::uint32_t child, std::uint64_t at, std::uint64_t childEnd) {
        if (child == qtType("tfhd")) {
          if (headerSeen || childEnd - at < 8) return false;
          headerSeen = true;
          const std::uint32_t flags = be32At(view, at) & 0xFFFFFF;
          trackId = be32At(view, at + 4);
          std::uint64_t field = at + 8;
          if (flags & 0x1) {
            if (childEnd - field < 8) return false;
            const std::uint64_t offset = be64At(view, field);
            if (offset > ~std::uint64_t{0} - fileOrigin) return false;
            base = fileOrigin + offset;
            field += 8;
          } else if (flags & 0x20000) {
            base = moofBegin;
          }
          if (flags & 0x2) field += 4;
          if (flags & 0x8) field += 4;
          if (flags & 0x10) {
            if (field > childEnd || childEnd - field < 4) return false;
            defaultSize = be32At(view, field);
            hasDefaultSize = true;
          }
          if (!hasDefaultSize) {
            const auto known = defaultSizes.find(trackId);
            if (known != defaultSizes.end()) {
              defaultSize = known->second;
              hasDefaultSize = true;
            }
          }
          next = base;
          return true;
        }
        if (child != qtType("trun")) return true;
        if (!headerSeen || childEnd - at < 8) return false;
        const std::uint32_t flags = be32At(view, at) & 0xFFFFFF;
        const std::uint32_t count = be32At(view, at + 4);
        std::uint64_t field = at + 8;
        std::uint64_t position = next;
        if (flags & 0x1) {
          if (childEnd - field < 4) return false;
          const auto offset = static_cast<std::int32_t>(be32At(view, field));
          if (offset < 0 ? base - fileOrigin < std::uint64_t(-std::int64_t{offset})
                         : std::uint64_t(offset) > ~std::uint64_t{0} - base)
            return false;
          position = offset < 0 ? base - std::uint64_t(-std::int64_t{offset}) : base + std::uint64_t(offset);
          field += 4;
        }
        if (flags & 0x4) field += 4;
        const std::uint64_t entryBytes =
            4 * (((flags & 0x100) != 0) + ((flags & 0x200) != 0) + ((flags & 0x400) != 0) + ((flags & 0x800) != 0));
        if (field > childEnd) return false;
        // The table must fit its atom before anything is read or kept.
        if (entryBytes != 0 && count > (childEnd - field) / entryBytes) return false;
        if (!(flags & 0x200) && !hasDefaultSize) return false;
        if (count > maxSamples - std::min<std::uint64_t>(maxSamples, samples.size())) return false;
        const std::uint64_t sizeAt = (flags & 0x100) ? 4 : 0;
        for (std::uint32_t i = 0; i < count; ++i) {
          const std::uint32_t size = (flags & 0x200) ? be32At(view, field + i * entryBytes + sizeAt) : defaultSize;
          if (std::uint64_t{size} > ~std::uint64_t{0} - position) return false;
          samples.push_back({position, size, trackId});
          position += size;
        }
        next = position;
        previousEnd = std::max(previousEnd, position);
        return true;
      });
    });
  } catch (const Utils::DataAccessError&) {
    return false;
  }
}

// The payload of the atom at [begin, end): after its 8- or 16-byte header.
bool atomPayload(Utils::DataView& view, std::uint64_t begin, std::uint64_t end, std::uint64_t& payload) {
  if (end < begin || end - begin < 8) return false;
  payload = begin + (be32At(view, begin) == 1 ? 16 : 8);
  return payload <= end;
}

bool fragmentFillsMdat(Utils::DataView& view, std::uint64_t fileOrigin, std::uint64_t moovBegin,
                       std::uint64_t moovEnd, std::uint64_t moofBegin, std::uint64_t moofEnd, std::uint64_t mdatBegin,
                       std::uint64_t mdatEnd, std::vector<FragmentSample>& samples) {
  samples.clear();
  try {
    std::uint64_t moovPayload = moovBegin;
    std::map<std::uint32_t, std::uint32_t> defaults;
    if (moovEnd > moovBegin && atomPayload(view, moovBegin, moovEnd, moovPayload))
      defaults = trackDefaultSampleSizes(view, moovPayload, moovEnd);
    std::uint64_t moofPayload = 0;
    std::uint64_t mdatPayload = 0;
    if (!atomPayload(view, moofBegin, moofEnd, moofPayload) || !atomPayload(view, mdatBegin, mdatEnd, mdatPayload))
      return false;
    if (!readFragmentSamples(view, fileOrigin, moofBegin, moofPayload, moofEnd, defaults, kMaxFragmentSamples, samples) ||
        samples.empty())
      return false;
    return samplesFillMdat(samples, mdatBegin, mdatPayload - mdatBegin, mdatEnd);
  } catch (const Utils::DataAccessError&) {
    return false;
  }
}

bool samplesFillMdat(const std::vector<FragmentSample>& samples, std::uint64_t mdatBegin, std::uint64_t headerLength,
                     std::uint64_t mdatEnd) {
  if (samples.empty() || mdatEnd < mdatBegin || mdatEnd - mdatBegin < headerLength) return false;
  const std::uint64_t payload = mdatBegin + headerLength;
  std::uint64_t last = 0;
  for (const FragmentSample& sample : samples) {
    if (sample.Offset < payload || sample.Offset > mdatEnd || sample.Size > mdatEnd - sample.Offset) return false;
    last = std::max(last, sample.Offset + sample.Size);
  }
  return last == mdatEnd;
}

bool moofSequenceNumber(Utils::DataView& view, std::uint64_t begin, std::uint64_t end, std::uint32_t& sequence) {
  bool found = false;
  try {
    (void)forEachBox(view, begin, end, [&](std::uint32_t type, std::uint64_t from, std::uint64_t to) {
      if (type != qtType("mfhd")) return true;
      // version and flags, sequence_number
      if (to - from < 8) return false;
      sequence = be32At(view, from + 4);
      found = true;
      return false;
    });
  } catch (const Utils::DataAccessError&) {
    return false;
  }
  return found;
}

bool moofSamples(Utils::DataView& view, std::uint64_t viewBegin, std::uint64_t length, std::uint64_t headerLength,
                 std::uint64_t logical, const std::map<std::uint32_t, std::uint32_t>& defaultSizes,
                 std::uint32_t& sequence, std::vector<FragmentSample>& samples) {
  samples.clear();
  if (length < headerLength || viewBegin > ~std::uint64_t{0} - length) return false;
  const std::uint64_t begin = viewBegin + headerLength;
  const std::uint64_t end = viewBegin + length;
  if (!moofSequenceNumber(view, begin, end, sequence)) return false;
  // The tables are read where the moof's bytes are; the samples are placed
  // from where the moof begins in the file (a base data offset is a file
  // offset already).
  return readFragmentSamples(view, 0, logical, begin, end, defaultSizes, kMaxFragmentSamples, samples);
}

}  // namespace ContentRecognition::QuickTime
