#include "FileInfo/QuickTime/QTParserNew.h"

#include "BlockIO/DataAccessError.h"
#include "FileInfo/QuickTime/QTAtomTypes.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <ios>

namespace FileInf {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

constexpr std::uint32_t typeMdat = qtType("mdat");
constexpr std::uint32_t typeWide = qtType("wide");
constexpr std::uint32_t typeFtyp = qtType("ftyp");
constexpr std::uint32_t typeMoov = qtType("moov");
constexpr std::uint32_t typeMoof = qtType("moof");
constexpr std::uint32_t typeMeta = qtType("meta");
constexpr std::uint32_t typeIloc = qtType("iloc");

// Seconds between 1904-01-01 (QuickTime's epoch) and 1970-01-01.
constexpr std::uint64_t macToUnixSeconds = 2'082'844'800;

std::uint64_t headEndOf(const QTParserNew::QuickTimeFile& file) {
  const auto& last = file.atoms.back().second;
  return last->positionInLogicalFile() + last->size();
}

bool hasType(const QTParserNew::QuickTimeFile& file, std::uint32_t type) { return file.atomsByType.count(type) != 0; }

}  // namespace

void QTParserNew::QuickTimeFile::clear() { *this = QuickTimeFile(); }

QTParserNew::QTParserNew(Utils::DataView& view, std::uint64_t offset, std::uint64_t limit)
    : Parser(view, offset, limit) {}

QTParserNew::~QTParserNew() = default;

void QTParserNew::setLayoutEnabled(EQuickTimeFileLayout layout, bool on) {
  const auto bit = static_cast<std::uint8_t>(1u << layout);
  FLayoutMask = on ? static_cast<std::uint8_t>(FLayoutMask | bit) : static_cast<std::uint8_t>(FLayoutMask & ~bit);
}

bool QTParserNew::isLayoutEnabled(EQuickTimeFileLayout layout) const { return (FLayoutMask >> layout & 1) != 0; }

void QTParserNew::reset() { FFile.clear(); }

void QTParserNew::log(Log::ObjectLogger& logger) const { Parser::log(logger); }

ParseResult QTParserNew::doParse() {
  QuickTimeFile local;
  const ParseResult tree = buildAtomTree(0, local);
  if (failed(tree)) return tree;
  if (FVerboseDebug) {
    LOG_DEBUG << "Initial structure";
    dumpTree(local);
  }

  const bool media = hasType(local, typeMdat) || hasType(local, typeWide);
  const bool head = hasType(local, typeFtyp) || hasType(local, typeMoov);
  ParseResult result = ParseResult::NotMine;
  if (media && !head) {
    FLayout = qtlDetachedMdatFront;
    if (!isLayoutEnabled(qtlDetachedMdatFront)) {
      if (FVerboseDebug) LOG_DEBUG << "Detached Mdat Front not enabled";
      return ParseResult::NotMine;
    }
    result = findHeadBehindMdat(local, headEndOf(local));
  } else if (!media && head) {
    const std::uint64_t headEnd = headEndOf(local);
    if (isZeroSizeMdat(headEnd)) {
      FLayout = qtlContiguousZeroSizeMdat;
      if (!isLayoutEnabled(qtlContiguousZeroSizeMdat)) {
        if (FVerboseDebug) LOG_DEBUG << "Contiguous zero-size mdat not enabled";
        return ParseResult::NotMine;
      }
      result = acceptZeroSizeMdat(local, headEnd);
    } else {
      FLayout = qtlDetachedMdatBack;
      if (!isLayoutEnabled(qtlDetachedMdatBack)) {
        if (FVerboseDebug) LOG_DEBUG << "Detached Mdat Back not enabled";
        return ParseResult::NotMine;
      }
      result = findMdatBehindHead(local, headEnd);
    }
  } else if (media && head) {
    FLayout = qtlContiguous;
    if (!isLayoutEnabled(qtlContiguous)) {
      if (FVerboseDebug) LOG_DEBUG << "Contiguous not enabled";
      return ParseResult::NotMine;
    }
    FFile = local;
    FFile.extents.append(FFile.atoms.front().first, headEndOf(FFile));
    result = ParseResult::Parsed;
  } else {
    if (FVerboseDebug) LOG_DEBUG << "Missing required atoms";
    return ParseResult::NotMine;
  }
  if (failed(result)) return result;

  determineFileType(FFile);
  if (FVerboseDebug) {
    LOG_DEBUG << "Final structure";
    dumpTree(FFile);
  }
  return ParseResult::Parsed;
}

bool QTParserNew::isValidHeader(const QTAtom64& header, std::uint64_t room) const {
  // An atom smaller than its own header cannot exist; taking it would let the
  // walk step through the data a few bytes at a time.
  const std::uint64_t size = header.atomSize();
  return isValidAtomType(header.atom.type) && size >= header.headerLength() && size <= room;
}

ParseResult QTParserNew::buildAtomTree(std::uint64_t start, QuickTimeFile& file) {
  const auto first = QTAtom64::tryRead(*this, start);
  if (!first) return ParseResult::CutShort;
  if (firstAtomTypes.count(first->atom.type) == 0) return ParseResult::NotMine;
  if (FVerboseDebug)
    LOG_DEBUG << std::hex << "Starting toplevel atom parse at " << Label("AbsolutePos") << absoluteOffset(start);

  std::uint64_t p = start;
  for (;;) {
    AtomPtr atom = createAtomInfo(p - start, p);
    if (!atom || !canAppendTopLevelAtom(atom, file)) break;
    file.atomsByType.emplace(atom->type(), atom);
    file.atoms.emplace_back(p, atom);
    p += atom->size();  // the header check keeps this inside the view
  }
  if (FVerboseDebug)
    LOG_DEBUG << std::hex << "Ending toplevel atom parse at " << Label("AbsolutePos") << absoluteOffset(p);

  for (const auto& entry : file.atoms) buildChildTree(*entry.second, 1);
  return ParseResult::Parsed;
}

QTParserNew::AtomPtr QTParserNew::createAtomInfo(std::uint64_t positionInLogicalFile, std::uint64_t position) {
  const auto header = QTAtom64::tryRead(*this, position);
  if (!header) {
    LOG_DEBUG << std::hex << "Unable to read atom at " << Label("AbsolutePos") << absoluteOffset(position);
    return nullptr;
  }
  const std::uint64_t size = byteSize();
  const std::uint64_t room = position < size ? size - position : 0;
  if (header->atom.type == typeMdat && isValidHeader(*header, ~std::uint64_t{0}) && header->atomSize() > room) {
    // Media data cut by the end of the data (a recording cut short, a file at
    // the end of an image): what is there is kept.
    LOG_DEBUG << std::hex << "Media data cut at the end of the data at " << Label("AbsolutePos")
              << absoluteOffset(position) << kSpace << Label("AtomData") << *header;
    return std::make_shared<QuickTimeAtomInfo>(positionInLogicalFile, position, typeMdat, room);
  }
  if (!isValidHeader(*header, room)) {
    if (FVerboseDebug)
      LOG_DEBUG << std::hex << "Invalid atom at " << Label("AbsolutePos") << absoluteOffset(position) << kSpace
                << Label("AtomData") << *header;
    return nullptr;
  }
  return std::make_shared<QuickTimeAtomInfo>(positionInLogicalFile, position, header->atom.type, header->atomSize());
}

bool QTParserNew::canAppendTopLevelAtom(const AtomPtr& atom, const QuickTimeFile& file) {
  const std::uint32_t type = atom->type();
  const auto [first, last] = file.atomsByType.equal_range(type);
  if (first == last) return true;
  if (singletonAtomTypes.count(type) != 0) {
    if (FVerboseDebug) {
      LOG_DEBUG << "Multiple singleton atoms:";
      LOG_DEBUG << std::hex << "Found " << Label("AtomInfo") << atom;
      for (auto it = first; it != last; ++it) LOG_DEBUG << std::hex << "Already present: " << Label("AtomInfo") << it->second;
    }
    return false;
  }
  if (type == typeMdat) {
    // Fragments repeat mdat after moof; an 8-byte (empty) mdat may precede
    // the real one.
    if (!file.atoms.empty()) {
      const AtomPtr& previous = file.atoms.back().second;
      if ((previous->type() == typeMdat && previous->size() == 8) || previous->type() == typeMoof) return true;
    }
    if (holdsItemData(*atom, file)) return true;
    LOG_DEBUG << "Multiple mdat without preceding moof";
    LOG_DEBUG << std::hex << "Found " << Label("AtomInfo") << atom;
    for (auto it = first; it != last; ++it) LOG_DEBUG << std::hex << "Already present: " << Label("AtomInfo") << it->second;
    return false;
  }
  return true;
}

bool QTParserNew::holdsItemData(const QuickTimeAtomInfo& mdat, const QuickTimeFile& file) {
  // A picture (HEIF, HEIC, AVIF) may keep its items (the image, its
  // thumbnail, its Exif) in several mdat atoms; the item locations in its
  // meta atom say which bytes are its own. Only behind an mdat of the walk
  // itself, so a detached head never takes a foreign mdat this way.
  const QuickTimeAtomInfo* meta = nullptr;
  bool mdatBefore = false;
  for (const auto& entry : file.atoms) {
    if (entry.second->type() == typeMeta && meta == nullptr) meta = entry.second.get();
    if (entry.second->type() == typeMdat) mdatBefore = true;
  }
  if (meta == nullptr || !mdatBefore) return false;
  try {
    const std::uint64_t metaBegin = meta->positionInParserView();
    const std::uint64_t metaEnd = metaBegin + meta->size();
    // meta is a full atom: header, then version and flags, then its children.
    std::uint64_t p = metaBegin + (be32(metaBegin) == 1 ? 16 : 8) + 4;
    while (p < metaEnd && metaEnd - p >= 8) {
      std::uint64_t size = be32(p);
      std::uint64_t header = 8;
      if (size == 1) {
        size = be64(p + 8);
        header = 16;
      }
      if (size < header || size > metaEnd - p) return false;
      if (be32(p + 4) == typeIloc)
        return itemLocatedIn(p + header, p + size, mdat.positionInLogicalFile() + 8,
                             mdat.positionInLogicalFile() + mdat.size());
      p += size;
    }
  } catch (const Utils::DataAccessError&) {
  }
  return false;
}

bool QTParserNew::itemLocatedIn(std::uint64_t p, std::uint64_t end, std::uint64_t begin, std::uint64_t stop) {
  // Reads one field of 0, 1, 2, 4 or 8 bytes within the iloc atom.
  const auto field = [&](unsigned width, std::uint64_t& value) {
    if (end < p || end - p < width) return false;
    switch (width) {
      case 0: value = 0; break;
      case 1: value = at<std::uint8_t>(p); break;
      case 2: value = be16(p); break;
      case 4: value = be32(p); break;
      case 8: value = be64(p); break;
      default: return false;
    }
    p += width;
    return true;
  };
  const auto validWidth = [](unsigned w) { return w == 0 || w == 4 || w == 8; };
  std::uint64_t versionAndFlags = 0;
  std::uint64_t sizes = 0;
  std::uint64_t moreSizes = 0;
  if (!field(4, versionAndFlags) || !field(1, sizes) || !field(1, moreSizes)) return false;
  const std::uint64_t version = versionAndFlags >> 24;
  if (version > 2) return false;
  const unsigned offsetSize = unsigned(sizes >> 4);
  const unsigned lengthSize = unsigned(sizes & 15);
  const unsigned baseOffsetSize = unsigned(moreSizes >> 4);
  const unsigned indexSize = version == 0 ? 0 : unsigned(moreSizes & 15);
  if (!validWidth(offsetSize) || !validWidth(lengthSize) || !validWidth(baseOffsetSize) || !validWidth(indexSize))
    return false;
  const unsigned idSize = version < 2 ? 2 : 4;
  const auto inside = [&](std::uint64_t base, std::uint64_t offset) {
    const std::optional<std::uint64_t> at = Utils::checkedAdd(base, offset);
    return at && *at >= begin && *at < stop;
  };
  std::uint64_t itemCount = 0;
  if (!field(idSize, itemCount)) return false;
  // Each item takes at least its id, data reference and extent count, so the
  // atom's size bounds the walk.
  for (std::uint64_t item = 0; item < itemCount; ++item) {
    std::uint64_t id = 0, method = 0, dataReference = 0, base = 0, extentCount = 0;
    if (!field(idSize, id)) return false;
    if (version != 0 && !field(2, method)) return false;
    if (!field(2, dataReference) || !field(baseOffsetSize, base) || !field(2, extentCount)) return false;
    // Only data of this file placed by file offset (not inside the meta atom
    // or through another item).
    const bool inFile = (method & 15) == 0 && dataReference == 0;
    if (offsetSize + lengthSize + indexSize == 0) {
      if (inFile && extentCount != 0 && inside(base, 0)) return true;
      continue;
    }
    for (std::uint64_t e = 0; e < extentCount; ++e) {
      std::uint64_t index = 0, offset = 0, length = 0;
      if (!field(indexSize, index) || !field(offsetSize, offset) || !field(lengthSize, length)) return false;
      if (inFile && inside(base, offset)) return true;
    }
  }
  return false;
}

void QTParserNew::buildChildTree(QuickTimeAtomInfo& atom, int depth) {
  if (containerAtomTypes.count(atom.type()) == 0) return;
  if (depth > maxNestingDepth) {
    LOG_DEBUG << std::hex << "Atoms nested too deep at " << Label("AbsolutePos")
              << absoluteOffset(atom.positionInParserView());
    return;
  }
  std::uint64_t o = 8;  // also behind a 16-byte header, as the format's readers have always done
  while (o < atom.size()) {
    const std::uint64_t position = atom.positionInParserView() + o;
    const auto header = QTAtom64::tryRead(*this, position);
    if (!header) {
      LOG_DEBUG << std::hex << "Unable to read atom at " << Label("AbsolutePos") << absoluteOffset(position);
      return;
    }
    if (!isValidHeader(*header, atom.size() - o)) {
      if (FVerboseDebug)
        LOG_DEBUG << std::hex << "Invalid atom at " << Label("AbsolutePos") << absoluteOffset(position) << kSpace
                  << Label("AtomData") << *header;
      return;
    }
    auto child = std::make_shared<QuickTimeAtomInfo>(&atom, o, header->atom.type, header->atomSize());
    atom.addChild(child);
    buildChildTree(*child, depth + 1);
    o += child->size();
  }
}

QTParserNew::AtomPtr QTParserNew::findFirstAtomOfType(const QuickTimeFile& file, std::uint32_t type) {
  // Depth-first over trees of bounded depth.
  struct Finder {
    std::uint32_t type;
    AtomPtr find(const AtomPtr& atom) const {
      if (atom->type() == type) return atom;
      for (const auto& entry : atom->children())
        if (AtomPtr found = find(entry.second)) return found;
      return nullptr;
    }
  };
  const Finder finder{type};
  for (const auto& entry : file.atoms)
    if (AtomPtr found = finder.find(entry.second)) return found;
  return nullptr;
}

void QTParserNew::determineFileType(QuickTimeFile& file) {
  for (const auto& entry : file.atoms) readAtomMetadata(*entry.second, file);

  const auto hasBrand = [&file](const std::string& text) {
    if (file.majorBrand.compare(0, text.size(), text) == 0 && file.majorBrand.size() >= text.size()) return true;
    for (const std::string& brand : file.compatibleBrands)
      if (brand.size() >= text.size() && brand.compare(0, text.size(), text) == 0) return true;
    return false;
  };
  // First match wins; "3gp" before "mp4" because 3GPP files list mp4 brands too.
  // The HEIF picture brands come first: an AVIF lists "mif1" as well, and a
  // picture (or picture sequence) that also names an ISO brand is still a
  // picture. AV1 before HEVC, so that an AVIF is never taken for a HEIC.
  static const std::pair<const char*, EFileType> brandTypes[] = {
      {"avif", ftAVIF}, {"avis", ftAVIF}, {"heic", ftHEIC}, {"heix", ftHEIC}, {"hevc", ftHEIC},
      {"hevx", ftHEIC}, {"mif1", ftHEIC}, {"msf1", ftHEIC},
      {"k3g1", ftSKM}, {"3g2", ft3G2},  {"3gp", ft3GP},  {"mp4", ftMP4},  {"crx", ftCR3},
      {"isom", ftMP4}, {"avc1", ftMP4}, {"m4a", ftM4A},  {"msnv", ftMSNV},
  };
  EFileType type = ftMOV;
  for (const auto& [text, brandType] : brandTypes) {
    if (hasBrand(text)) {
      type = brandType;
      break;
    }
  }
  if (type == ftMP4 && file.hasVideoTrack && !file.hasSoundTrack) type = ftM4V;
  if (type == ftMP4 && file.hasSoundTrack && !file.hasVideoTrack) type = ftM4A;
  setFileType(type);
}

void QTParserNew::readAtomMetadata(const QuickTimeAtomInfo& atom, QuickTimeFile& file) {
  const std::uint64_t pos = atom.positionInParserView();
  switch (atom.type()) {
    case qtType("ftyp"): readBrands(atom, file); break;
    case qtType("hdlr"): {
      // A QuickTime data handler reference ("dhlr", inside minf) says where the
      // media lies, not what it is: it must not hide the media handler's type
      // from the sample descriptions read after it.
      if (be32(pos + 12) == qtType("dhlr")) break;
      const std::uint8_t* b = datathrow(pos + 16, 4);
      FHandlerType.assign(reinterpret_cast<const char*>(b), 4);
      if (FHandlerType == "vide") file.hasVideoTrack = true;
      if (FHandlerType == "soun") file.hasSoundTrack = true;
      break;
    }
    case qtType("mvhd"): readMovieHeader(atom, file); break;
    case qtType("tkhd"): readTrackHeader(atom, file); break;
    case qtType("stsd"): readSampleDescriptions(atom, file); break;
    default: break;
  }
  for (const auto& entry : atom.children()) readAtomMetadata(*entry.second, file);
}

void QTParserNew::readBrands(const QuickTimeAtomInfo& atom, QuickTimeFile& file) {
  const std::uint64_t pos = atom.positionInParserView();
  const auto brandAt = [this](std::uint64_t offset) {
    const std::uint8_t* b = datathrow(offset, 4);
    return std::pair{Utils::loadBE32(b), std::string(reinterpret_cast<const char*>(b), 4)};
  };
  const auto [majorType, major] = brandAt(pos + 8);
  file.majorBrand = isValidAtomType(majorType) ? major : std::string();
  file.compatibleBrands.clear();
  // The minor version at 12 is not needed.
  for (std::uint64_t o = 16; o < atom.size() && atom.size() - o >= 4; o += 4) {
    const auto [type, brand] = brandAt(pos + o);
    if (isValidAtomType(type)) file.compatibleBrands.insert(brand);
  }
}

void QTParserNew::readMovieHeader(const QuickTimeAtomInfo& atom, QuickTimeFile& file) {
  const std::uint64_t pos = atom.positionInParserView();
  std::uint64_t created, modified, timescale, duration;
  if (at<std::uint8_t>(pos + 8) == 1) {
    created = be64(pos + 12);
    modified = be64(pos + 20);
    timescale = be32(pos + 28);
    duration = be64(pos + 32);
  } else {
    created = be32(pos + 12);
    modified = be32(pos + 16);
    timescale = be32(pos + 20);
    duration = be32(pos + 24);
  }
  if (created > macToUnixSeconds)
    file.timeStamp.setUnixTime(created - macToUnixSeconds);
  else if (modified > macToUnixSeconds)
    file.timeStamp.setUnixTime(modified - macToUnixSeconds);
  if (timescale != 0 && duration != 0)
    file.duration = static_cast<float>(duration / timescale) +
                    static_cast<float>(duration % timescale) / static_cast<float>(timescale);
}

void QTParserNew::readTrackHeader(const QuickTimeAtomInfo& atom, QuickTimeFile& file) {
  const std::uint64_t pos = atom.positionInParserView();
  // The integer parts of the 16.16 width and height behind the matrix.
  const std::uint64_t base = pos + (at<std::uint8_t>(pos + 8) == 1 ? 44 : 32);
  const std::uint16_t width = be16(base + 52);
  const std::uint16_t height = be16(base + 56);
  if (file.width == 0 && width != 0) file.width = width;
  if (file.height == 0 && height != 0) file.height = height;
}

void QTParserNew::readSampleDescriptions(const QuickTimeAtomInfo& atom, QuickTimeFile& file) {
  const std::uint64_t pos = atom.positionInParserView();
  const std::uint64_t end = pos + atom.size();
  const std::uint32_t count = be32(pos + 12);
  std::uint64_t entry = pos + 16;
  for (std::uint32_t i = 0; i < count && entry < end; ++i) {
    const QTAtom64 header = QTAtom64::read(*this, entry);
    if (!isValidHeader(header, end - entry)) return;
    if (FHandlerType == "soun") {
      file.audioChannels = be16(entry + 24);
      file.audioFrequency = be32(entry + 32) >> 16;
    }
    entry += header.atomSize();
  }
}

void QTParserNew::dumpTree(const QuickTimeFile& file) {
  for (const auto& entry : file.atoms) dumpNode(*entry.second, 0);
}

void QTParserNew::dumpNode(const QuickTimeAtomInfo& atom, int depth) {
  LOG_DEBUG << std::hex << std::string(2 * static_cast<std::size_t>(depth), ' ') << atom.identifier() << "(Size "
            << atom.size() << ", PosPA=" << atom.positionInParentAtom() << ", PosPV=" << atom.positionInParserView()
            << ")";
  for (const auto& entry : atom.children()) dumpNode(*entry.second, depth + 1);
}

}  // namespace FileInf
