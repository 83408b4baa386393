#include "FileInfo/Tiff/TiffParser.h"

#include "FileInfo/Tiff/IFDRecords.h"
#include "FileInfo/Tiff/TiffIFD.h"
#include "FileInfo/Tiff/TiffTag.h"
#include "FileInfo/Tiff/TiffTagReaders.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <limits>

namespace FileInf {

namespace {

constexpr std::uint64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint16_t kMaxEntriesPerIFD = 2047;
constexpr std::uint32_t kMaxPlausibleCount = 0x7FFFFFF;
constexpr std::uint64_t kMaxPointersPerTag = 256;
// Elements of a strip or tile table read in one request.
constexpr std::uint64_t kElementsPerRead = 4096;

// Lower-case hexadecimal without prefix: log lines write "0x" themselves.
std::string hexValue(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

bool entryIsPlausible(std::uint16_t dataType, std::uint32_t count) {
  return dataType <= tdtIFD && count >= 1 && count <= kMaxPlausibleCount;
}

bool startsWithBytes(const std::uint8_t* bytes, const char* text) {
  return std::memcmp(bytes, text, std::strlen(text)) == 0;
}

// Element `index` of a table of `size`-byte unsigned values in `bytes`.
std::uint64_t elementAt(const TiffTag& tag, const std::uint8_t* bytes, std::uint32_t size) {
  switch (size) {
    case 1:
      return bytes[0];
    case 2: {
      std::uint16_t raw;
      std::memcpy(&raw, bytes, 2);
      return tag.tohost(raw);
    }
    case 4: {
      std::uint32_t raw;
      std::memcpy(&raw, bytes, 4);
      return tag.tohost(raw);
    }
    default: {
      std::uint64_t raw;
      std::memcpy(&raw, bytes, 8);
      return tag.tohost(raw);
    }
  }
}

}  // namespace

TiffParser::TiffParser(Utils::DataView& parent, std::uint64_t startOffset)
    : FParent(parent), FStartOfFileOffset(startOffset), FContext(FOwnContext) {}

TiffParser::TiffParser(Utils::DataView& parent, std::uint64_t startOffset, WalkContext& context, int depth)
    : FParent(parent), FStartOfFileOffset(startOffset), FContext(context), FDepth(depth) {}

TiffParser::~TiffParser() = default;

std::uint16_t TiffParser::tohost(const std::uint16_t& raw) const {
  return lsb() ? Utils::lsbtoh(raw) : Utils::msbtoh(raw);
}

std::uint32_t TiffParser::tohost(const std::uint32_t& raw) const {
  return lsb() ? Utils::lsbtoh(raw) : Utils::msbtoh(raw);
}

void TiffParser::clear() {
  FRoot.reset();
  FByteOrder = boUnknown;
  FSeenIFDOffsets.clear();
  FDispatched.clear();
  FEndOfTerminatedIFDChain = 0;
}

ParseResult TiffParser::parse() {
  if (&FContext == &FOwnContext) FOwnContext = WalkContext{};
  try {
    clear();
    ETiffSignature signature;
    EByteOrder order;
    std::uint32_t firstIFD;
    if (!data(0, 8)) return ParseResult::CutShort;
    if (!readSignature(signature, order, firstIFD)) return ParseResult::NotMine;
    return readStructure(signature, order, firstIFD);
  } catch (const Utils::DataAccessError&) {
    // A read past the data on an unguarded path: no structure.
    clear();
    return ParseResult::CutShort;
  }
}

bool TiffParser::readSignature(ETiffSignature& signature, EByteOrder& order, std::uint32_t& firstIFD) {
  const std::uint8_t* header = data(0, 8);
  if (!header) return false;
  struct Known {
    std::array<std::uint8_t, 4> bytes;
    ETiffSignature signature;
    EByteOrder order;
  };
  static constexpr Known known[] = {
      {{0x49, 0x49, 0x2A, 0x00}, tsIntel, boLSB},          {{0x4D, 0x4D, 0x00, 0x2A}, tsMotorola, boMSB},
      {{'I', 'I', 'R', 'S'}, tsOlympusIntel, boLSB},       {{'I', 'I', 'R', 'O'}, tsOlympusIntel, boLSB},
      {{'M', 'M', 'O', 'R'}, tsOlympusMotorola, boMSB},    {{0x49, 0x49, 0x55, 0x00}, tsPanasonicIntel, boLSB},
  };
  for (const Known& k : known) {
    if (std::memcmp(header, k.bytes.data(), 4) != 0) continue;
    signature = k.signature;
    order = k.order;
    firstIFD = order == boLSB ? Utils::loadLE32(header + 4) : Utils::loadBE32(header + 4);
    return true;
  }
  return false;
}

ParseResult TiffParser::readStructure(ETiffSignature signature, EByteOrder order, std::uint32_t firstIFD) {
  clear();
  FByteOrder = order;
  FRoot = std::make_unique<TiffFile>(signature, order, nullptr);

  ParseResult result = parseIFDLinkedList(firstIFD, *FRoot, false, FDepth);
  if (failed(result)) return ParseResult::NotMine;

  // Further IFD chains that nothing links to often follow the image data
  // (previews, raw data descriptions). Each probe starts past everything read,
  // so the probe advances; ends are kept up to date with the new IFDs only.
  std::uint64_t structuresEnd = structureEnd(*FRoot);
  ImageDataEnds imageEnds = imageDataEnds(imageIFDs());
  for (;;) {
    const std::uint64_t candidate = std::max(structuresEnd, maxOf(imageEnds));
    if (candidate > kMaxU32 || !looksLikeIFD(candidate) || isSeen(candidate)) break;
    const std::size_t before = FRoot->ifdcount();
    const ParseResult probed = parseIFDLinkedList(candidate, *FRoot, true, FDepth);
    if (failed(probed)) break;
    if (probed == ParseResult::Partial) result = ParseResult::Partial;
    for (std::size_t i = before; i < FRoot->ifdcount(); ++i) {
      const TiffIFD& added = *FRoot->ifd(i);
      structuresEnd = std::max(structuresEnd, structureEnd(added));
      std::vector<const TiffIFD*> ifds{&added};
      added.collectIFDs(ifds);
      const ImageDataEnds addedEnds = imageDataEnds(ifds);
      imageEnds.strips = std::max(imageEnds.strips, addedEnds.strips);
      imageEnds.tiles = std::max(imageEnds.tiles, addedEnds.tiles);
      imageEnds.jpeg = std::max(imageEnds.jpeg, addedEnds.jpeg);
    }
  }
  return result;
}

bool TiffParser::isSeen(std::uint64_t offset) const {
  return offset <= kMaxU32 && FSeenIFDOffsets.count(static_cast<std::uint32_t>(offset)) != 0;
}

ParseResult TiffParser::parseIFDLinkedList(std::uint64_t offset, TiffNode& parent, bool precheck, int depth) {
  if (depth > maxNestingDepth) {
    LOG_INFO << "IFD at 0x" << hexValue(offset) << " nested deeper than " << maxNestingDepth
             << " levels - not read";
    return ParseResult::NotMine;
  }
  // TIFF offsets are 32-bit: a position computed past that names no IFD.
  if (offset > kMaxU32) return ParseResult::NotMine;
  if (isSeen(offset)) return ParseResult::Parsed;
  if (precheck && !looksLikeIFD(offset)) return ParseResult::NotMine;
  FSeenIFDOffsets.insert(static_cast<std::uint32_t>(offset));

  auto first = std::make_unique<TiffIFD>(FByteOrder, &parent, static_cast<std::uint32_t>(offset));
  ParseResult result = readIFD(*first);
  if (failed(result)) return ParseResult::NotMine;
  TiffIFD* current = parent.addIFD(std::move(first));

  const auto rootIFDsBefore = [this] {
    return FRoot && FRoot->ifdcount() > 0 ? FRoot->ifdcount() - 1 : 0;
  };
  for (;;) {
    const std::uint64_t linkAt = current->offsetInFile() + current->sizeOfStructure();
    const std::uint8_t* linkBytes = data(linkAt, 4);
    if (!linkBytes) break;
    std::uint32_t raw;
    std::memcpy(&raw, linkBytes, 4);
    const std::uint32_t link = tohost(raw);
    if (link == 0) {
      FEndOfTerminatedIFDChain = std::max(FEndOfTerminatedIFDChain, linkAt);
      break;
    }
    if (link == 0xFFFFFFFF) break;
    if (isSeen(link)) {
      LOG_INFO << "Already seen IFD at 0x" << hexValue(link) << " - something is cyclic";
      break;
    }
    FSeenIFDOffsets.insert(link);
    if (!looksLikeIFD(link)) {
      LOG_INFO << "IFD at 0x" << hexValue(link) << " after file IFD " << hexValue(rootIFDsBefore())
               << " doesn't look like an IFD";
      break;
    }
    auto next = std::make_unique<TiffIFD>(FByteOrder, &parent, link);
    const ParseResult read = readIFD(*next);
    if (failed(read)) {
      LOG_INFO << "IFD at 0x" << hexValue(link) << " after file IFD " << hexValue(rootIFDsBefore())
               << " didn't parse - Stopping file IFD list now";
      break;
    }
    if (read == ParseResult::Partial) result = ParseResult::Partial;
    current = parent.addIFD(std::move(next));
  }

  // Follow the tags of every IFD under this parent once: IFDs attached by an
  // earlier chain were followed then (following them again would parse their
  // maker notes again).
  for (std::size_t i = 0; i < parent.ifdcount(); ++i) {
    TiffIFD* ifd = parent.ifd(i);
    if (!FDispatched.insert(ifd).second) continue;
    for (std::size_t t = 0; t < ifd->tagcount(); ++t)
      if (dispatchTag(*ifd->tag(t), depth) != ParseResult::Parsed) result = ParseResult::Partial;
  }
  return result;
}

ParseResult TiffParser::readIFD(TiffIFD& ifd) {
  const std::uint64_t offset = ifd.offsetInFile();
  const std::uint16_t count = tohost(at<std::uint16_t>(offset));
  if (count < 1 || count > kMaxEntriesPerIFD) {
    LOG_INFO << "IFD at 0x" << hexValue(offset) << " tag count " << hexValue(count) << " failed sanity check";
    return ParseResult::NotMine;
  }
  if (FContext.entries + count > maxEntries) {
    if (!FContext.budgetLogged) {
      LOG_INFO << "IFD at 0x" << hexValue(offset) << " exceeds " << maxEntries
               << " entries in one structure - not read";
    }
    FContext.budgetLogged = true;
    return ParseResult::NotMine;
  }
  FContext.entries += count;

  // The view's pointer lasts only until its next read: nothing below reads
  // the view. Every photo's type read-back walks its Exif tree, so the tag
  // list is sized once rather than grown.
  const IFDEntryStandard* entries = atp<IFDEntryStandard>(offset + 2, count);
  ifd.reserveTags(count);
  std::uint32_t plausible = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    TiffTag* tag = ifd.addTag(std::make_unique<TiffTag>(FByteOrder, &ifd, i, entries[i]));
    if (entryIsPlausible(tag->dataType(), tag->count())) ++plausible;
  }
  if (plausible == count) return ParseResult::Parsed;
  return plausible > 0 ? ParseResult::Partial : ParseResult::NotMine;
}

bool TiffParser::looksLikeIFD(std::uint64_t offset) {
  if (FByteOrder != boLSB && FByteOrder != boMSB) return false;
  if (offset > kMaxU32) return false;
  const std::uint8_t* countBytes = data(offset, 2);
  if (!countBytes) return false;
  std::uint16_t raw16;
  std::memcpy(&raw16, countBytes, 2);
  const std::uint16_t count = tohost(raw16);
  if (count < 1 || count > kMaxEntriesPerIFD) {
    LOG_DEBUG << "Doesn't look like an IFD: TagCount " << count;
    return false;
  }
  const std::uint8_t* entries = data(offset + 2, 12u * count);
  if (!entries) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = entries + 12 * i;
    std::uint16_t type;
    std::uint32_t elements;
    std::memcpy(&type, entry + 2, 2);
    std::memcpy(&elements, entry + 4, 4);
    type = tohost(type);
    elements = tohost(elements);
    if (type > tdtIFD) {
      LOG_DEBUG << "Doesn't look like an IFD: Entry " << i << " data type: " << type;
      return false;
    }
    if (elements < 1 || elements > kMaxPlausibleCount) {
      LOG_DEBUG << "Doesn't look like an IFD: Entry " << i << " element count: " << elements;
      return false;
    }
  }
  return true;
}

ParseResult TiffParser::dispatchTag(TiffTag& tag, int depth) {
  if (tag.dataType() == tdtIFD) return parseIFDPointers(tag, false, depth + 1);
  switch (tag.tag()) {
    case 46:
      return parseJPEGTag(tag, depth);
    case 330:    // SubIFDs
    case 34665:  // Exif IFD
    case 34853:  // GPS IFD
    case 40965:  // interoperability IFD
      return parseIFDPointers(tag, false, depth + 1);
    case 34954:
      return parseIFDPointers(tag, true, depth + 1);
    case 37500:
      return parseExifMakerNoteTagIFDs(tag, depth);
    default:  // DNGPrivateData (50740) and the rest lead to no IFD
      return ParseResult::Parsed;
  }
}

ParseResult TiffParser::parseIFDPointers(TiffTag& tag, bool precheck, int depth) {
  const std::uint64_t pointers = tag.sizeOfData() / 4;
  if (pointers > kMaxPointersPerTag || pointers == 0) return ParseResult::NotMine;
  const std::uint8_t* bytes = tag.rawdata(*this, 0, static_cast<std::uint32_t>(pointers * 4));
  if (!bytes) return ParseResult::NotMine;
  std::vector<std::uint32_t> offsets(pointers);
  std::memcpy(offsets.data(), bytes, pointers * 4);

  bool anyRead = false;
  bool bad = false;
  for (std::uint32_t raw : offsets) {
    const std::uint32_t offset = tohost(raw);
    if (isSeen(offset)) continue;
    if (precheck && !looksLikeIFD(offset)) {
      bad = true;
      break;
    }
    switch (parseIFDLinkedList(offset, tag, precheck, depth)) {
      case ParseResult::Parsed:
        anyRead = true;
        break;
      case ParseResult::Partial:
        anyRead = true;
        bad = true;
        break;
      default:
        bad = true;
        break;
    }
  }
  if (!anyRead) return ParseResult::NotMine;
  return bad ? ParseResult::Partial : ParseResult::Parsed;
}

ParseResult TiffParser::parseNested(TiffTag& tag, std::uint64_t nestedStart, int depth, bool headerless) {
  if (depth + 1 > maxNestingDepth) {
    LOG_INFO << "Structure at 0x" << hexValue(nestedStart) << " nested deeper than " << maxNestingDepth << " levels - not read";
    return ParseResult::NotMine;
  }
  TiffParser nested(*this, nestedStart, FContext, depth + 1);
  // Each origin is read once per walk: maker notes pointing at one another
  // would otherwise repeat the same work without end.
  if (!FContext.nestedOrigins.insert(nested.absoluteOffset(0)).second) return ParseResult::NotMine;
  // The header-less structure is read without the protection of parse: a read
  // that fails inside it fails the enclosing structure.
  const ParseResult result = headerless ? nested.readStructure(tsHeaderless, FByteOrder, 12) : nested.parse();
  if (failed(result) || !nested.FRoot) return ParseResult::NotMine;
  std::unique_ptr<TiffFile> root = std::move(nested.FRoot);
  root->addOwnOffsetAdjustment(nestedStart);
  tag.addFile(std::move(root));
  return result;
}

ParseResult TiffParser::parseExifMakerNoteTagIFDs(TiffTag& tag, int depth) {
  if (!tag.indirect()) return ParseResult::Parsed;
  const std::uint64_t start = tag.offset();
  std::uint8_t prefix[12];
  std::memcpy(prefix, datathrow(start, 12), 12);

  const auto inPlace = [&](std::uint64_t skip) { return parseIFDLinkedList(start + skip, tag, true, depth + 1); };
  const bool nikonHeader = std::memcmp(prefix + 10, "II", 2) == 0 || std::memcmp(prefix + 10, "MM", 2) == 0;

  ParseResult result = ParseResult::NotMine;
  if (startsWithBytes(prefix, "Nikon") && nikonHeader) {
    result = parseNested(tag, start + 10, depth, false);
    if (succeeded(result)) return result;
  }
  if (startsWithBytes(prefix, "Nikon")) {
    result = inPlace(8);
    if (succeeded(result)) return result;
  }
  if (startsWithBytes(prefix, "OLYMPUS")) {
    result = parseNested(tag, start, depth, true);
    if (succeeded(result)) return result;
  }
  if (startsWithBytes(prefix, "OLYMP") || startsWithBytes(prefix, "EPSON")) {
    result = inPlace(8);
    if (succeeded(result)) return result;
  }
  if (startsWithBytes(prefix, "AOC")) {
    result = inPlace(6);
    if (succeeded(result)) return result;
  }
  if (startsWithBytes(prefix, "SONY DSC ")) {
    result = inPlace(12);
    if (succeeded(result)) return result;
  }
  for (const char* unread : {"FUJIFILM", "MMMMRawC", "IIIICwaR", "MMMMRawT", "IIIITwaR"})
    if (startsWithBytes(prefix, unread)) return ParseResult::Parsed;
  if (startsWithBytes(prefix, "Panasoni")) {
    result = inPlace(12);
    if (succeeded(result)) return result;
  }
  result = inPlace(0);
  if (succeeded(result)) return result;
  const auto* text = reinterpret_cast<const char*>(prefix);
  LOG_INFO << "Unsupported MakerNote: " << std::string(text, std::find(text, text + 6, '\0'));
  return ParseResult::Parsed;
}

ParseResult TiffParser::parseJPEGTag(TiffTag& tag, int depth) {
  if (!tag.indirect() || tag.sizeOfData() < 20) return ParseResult::Parsed;
  const std::uint8_t* bytes = tag.rawdata(*this, 0, 20);
  if (!bytes) return ParseResult::NotMine;
  static constexpr std::uint8_t app1[] = {0xFF, 0xD8, 0xFF, 0xE1};
  if (std::memcmp(bytes, app1, 4) != 0 || std::memcmp(bytes + 6, "Exif", 4) != 0) return ParseResult::Parsed;
  // The TIFF header follows the APP1 marker, its length and "Exif\0\0".
  const ParseResult result = parseNested(tag, std::uint64_t{tag.offset()} + 12, depth, false);
  return failed(result) ? ParseResult::Parsed : result;
}

std::uint64_t TiffParser::structureEnd(const TiffNode& node) const {
  std::uint64_t end = 0;
  if (node.nodeType() == ntTag) {
    const auto& tag = static_cast<const TiffTag&>(node);
    if (tag.indirect()) end = tag.realoffset() + tag.sizeOfData();
  } else if (node.nodeType() == ntIFD) {
    const auto& ifd = static_cast<const TiffIFD&>(node);
    end = ifd.realOffsetInFile() + ifd.sizeOfStructure();
  }
  for (std::size_t i = 0; i < node.tagcount(); ++i) end = std::max(end, structureEnd(*node.tag(i)));
  for (std::size_t i = 0; i < node.ifdcount(); ++i) end = std::max(end, structureEnd(*node.ifd(i)));
  for (std::size_t i = 0; i < node.filecount(); ++i) end = std::max(end, structureEnd(*node.file(i)));
  return end;
}

std::uint64_t TiffParser::getEndOfStructures() const { return FRoot ? structureEnd(*FRoot) : 0; }

std::vector<const TiffIFD*> TiffParser::imageIFDs() const {
  std::vector<const TiffIFD*> ifds;
  if (FRoot) FRoot->collectIFDs(ifds);
  return ifds;
}

std::uint64_t TiffParser::pairEnd(const TiffTag& offsets, const TiffTag& counts) {
  const std::uint32_t offsetSize = tiffDataTypeSize(offsets.dataType(), 4);
  const std::uint32_t countSize = tiffDataTypeSize(counts.dataType(), 4);
  // Elements that can lie inside the view; past it every read fails anyway.
  const std::uint64_t viewSize = byteSize();
  const auto available = [viewSize](const TiffTag& tag, std::uint32_t size) -> std::uint64_t {
    if (!tag.indirect()) return tag.count();
    const std::uint64_t at = tag.realoffset();
    return at >= viewSize ? 0 : std::min<std::uint64_t>(tag.count(), (viewSize - at) / size);
  };
  const std::uint64_t total = std::min(available(offsets, offsetSize), available(counts, countSize));

  std::uint64_t largest = 0;
  std::vector<std::uint64_t> starts;
  for (std::uint64_t first = 0; first < total; first += kElementsPerRead) {
    const std::uint64_t n = std::min(kElementsPerRead, total - first);
    starts.clear();
    const std::uint8_t* bytes =
        offsets.rawdata(*this, first * offsetSize, static_cast<std::uint32_t>(n * offsetSize));
    if (!bytes) return largest > kMaxU32 ? 0 : largest;
    for (std::uint64_t i = 0; i < n; ++i) starts.push_back(elementAt(offsets, bytes + i * offsetSize, offsetSize));
    bytes = counts.rawdata(*this, first * countSize, static_cast<std::uint32_t>(n * countSize));
    // The first table that cannot be read ends the walk: later elements lie
    // further out still.
    if (!bytes) break;
    for (std::uint64_t i = 0; i < n; ++i)
      largest = std::max(largest, starts[i] + elementAt(counts, bytes + i * countSize, countSize));
  }
  return largest > kMaxU32 ? 0 : largest;
}

TiffParser::ImageDataEnds TiffParser::imageDataEnds(const std::vector<const TiffIFD*>& ifds) {
  ImageDataEnds ends;
  for (const TiffIFD* ifd : ifds) {
    const TiffTag* stripOffsets = ifd->findTag(273, false);
    const TiffTag* stripCounts = ifd->findTag(279, false);
    if (stripOffsets && stripCounts && stripOffsets->count() == stripCounts->count())
      ends.strips = std::max(ends.strips, pairEnd(*stripOffsets, *stripCounts));

    const TiffTag* tileOffsets = ifd->findTag(324, false);
    const TiffTag* tileCounts = ifd->findTag(325, false);
    if (tileOffsets && tileCounts && tileOffsets->count() == tileCounts->count() &&
        tileOffsets->dataType() == tileCounts->dataType())
      ends.tiles = std::max(ends.tiles, pairEnd(*tileOffsets, *tileCounts));

    const TiffTag* jpegOffset = ifd->findTag(513, false);
    const TiffTag* jpegLength = ifd->findTag(514, false);
    if (jpegOffset && jpegLength && jpegOffset->dataType() == jpegLength->dataType() &&
        jpegOffset->count() == jpegLength->count() && !jpegOffset->indirect() && !jpegLength->indirect()) {
      // Unguarded: a pair of count 0 throws DataAccessError, which fails the parse.
      std::uint32_t length;
      std::uint32_t offset;
      if (readTagUInt(jpegLength, *this, length) && readTagUInt(jpegOffset, *this, offset)) {
        const std::uint64_t end = std::uint64_t{offset} + length;
        if (end <= kMaxU32) ends.jpeg = std::max(ends.jpeg, end);
      }
    }
  }
  return ends;
}

std::uint64_t TiffParser::maxOf(const ImageDataEnds& ends) { return std::max({ends.strips, ends.tiles, ends.jpeg}); }

std::uint64_t TiffParser::getEndOfStrips() { return imageDataEnds(imageIFDs()).strips; }

std::uint64_t TiffParser::getEndOfTiles() { return imageDataEnds(imageIFDs()).tiles; }

std::uint64_t TiffParser::getEndOfJPEGInterchangeFormat() { return imageDataEnds(imageIFDs()).jpeg; }

std::uint64_t TiffParser::getEndOfImageData() { return maxOf(imageDataEnds(imageIFDs())); }

std::uint64_t TiffParser::getEndOfFile() {
  std::uint64_t end = std::max(getEndOfImageData(), getEndOfStructures());
  if (FEndOfTerminatedIFDChain != 0 && end == FEndOfTerminatedIFDChain) end += 4;
  return end;
}

std::uint64_t TiffParser::absoluteOffset(std::uint64_t offset) const {
  return FParent.absoluteOffset(FStartOfFileOffset) + offset;
}

void TiffParser::rangeHint(std::uint64_t value) { FParent.rangeHint(value); }

std::uint32_t TiffParser::blockSize() const { return FParent.blockSize(); }

std::uint64_t TiffParser::blockCount() const {
  const std::uint32_t unit = FParent.blockSize();
  const std::uint64_t parentBlocks = FParent.blockCount();
  if (unit == 0) return 0;
  const std::uint64_t skipped = FStartOfFileOffset / unit;
  return skipped >= parentBlocks ? 0 : parentBlocks - skipped;
}

std::uint32_t TiffParser::segmentLength() const { return FParent.segmentLength(); }

std::int64_t TiffParser::segmentBegin(std::uint64_t offset) const {
  const std::uint64_t parentOffset = Utils::satAdd(FStartOfFileOffset, offset);
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(FParent.segmentBegin(parentOffset)) -
                                   FStartOfFileOffset);
}

void TiffParser::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FByteOrder", FByteOrder);
  Log::logField(logger, "FStartOfFileOffset", FStartOfFileOffset);
}

const std::uint8_t* TiffParser::getData(std::uint64_t offset, std::uint32_t length) {
  const auto parentOffset = Utils::checkedAdd(FStartOfFileOffset, offset);
  if (!parentOffset) return nullptr;
  return FParent.data(*parentOffset, length);
}

}  // namespace FileInf
