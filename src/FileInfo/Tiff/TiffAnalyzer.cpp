#include "FileInfo/Tiff/TiffAnalyzer.h"

#include "FileInfo/Jpeg/JPEGParser.h"
#include "FileInfo/Tiff/TiffFile.h"
#include "FileInfo/Tiff/TiffIFD.h"
#include "FileInfo/Tiff/TiffParser.h"
#include "FileInfo/Tiff/TiffTag.h"
#include "FileInfo/Tiff/TiffTagReaders.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/CaseMapping.h"
#include "Foundation/Log.h"
#include "Foundation/StringUtils.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace FileInf {

namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};
// The smallest sector of a disk; the TIFF header is the file's first byte.
constexpr std::uint32_t kTiffSector = 512;

bool beginsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

TiffAnalyzer::TiffAnalyzer(TiffParser& parser, bool classify) : FParser(parser) {
  FModel = tagText(272);
  FMake = tagText(271);
  FSoftware = tagText(305);
  FNormalizedMake = FMake.empty() ? "NoMake" : normalizeMake(FMake);
  // Without a tree (a parse that failed) there is nothing to classify.
  if (!classify || !FParser.tiff()) return;
  FHasType = findTiffType();
  if (FHasType) FHasSize = findTiffSize();
}

std::string TiffAnalyzer::normalizeMake(const std::string& make) {
  const std::string m = Utils::asciiLowerCase(Utils::trimSpace(make));
  struct Row {
    const char* test;
    bool prefix;
    const char* name;
  };
  static constexpr Row rows[] = {
      {"mamiya", true, "Mamiya"},
      {"canon", true, "Canon"},
      {"eastman kodak company", false, "Eastman Kodak Company"},
      {"hasselblad", false, "Hasselblad"},
      {"jvc", false, "JVC"},
      {"kodak", false, "Kodak"},
      {"konica minolta", false, "Konica Minolta"},
      {"leica", true, "Leica"},
      {"minolta", true, "Minolta"},
      {"nikon", true, "Nikon"},
      {"olympus", true, "Olympus"},
      {"pentax", true, "Pentax"},
      {"phase one", true, "Phase One"},
      {"ricoh", true, "Ricoh"},
      {"samsung", true, "Samsung"},
      {"seiko", true, "Seiko"},
      {"si0", false, "SI0"},
      {"sony", false, "Sony"},
      {"sinar", true, "Sinar"},
  };
  for (const Row& r : rows)
    if (r.prefix ? beginsWith(m, r.test) : m == r.test) return r.name;
  return "UNHANDLED: " + m;
}

const std::map<std::string, EFileType>& TiffAnalyzer::decisionTable() {
  static const std::map<std::string, EFileType> table = [] {
    const std::string P = "NoDNGVersion::NoC5D8::NoC515::NoDNGPD::NoDSLR::NoRoot888ASI::";
    const std::string Q = "NoDNGVersion::NoC5D8::NoC515::NoDNGPD::NoDSLR::Root888ASI::";
    return std::map<std::string, EFileType>{
        {"DNGVersion", ftDNG},
        {"NoDNGVersion::C5D8", ftCR2},
        {"NoDNGVersion::NoC5D8::C515", ftSTI},
        {"NoDNGVersion::NoC5D8::NoC515::DNGPD::DSLR", ftARW},
        {"NoDNGVersion::NoC5D8::NoC515::DNGPD::NoDSLR", ftSR2},
        {P + "Canon", ftTIFF},
        {P + "Eastman Kodak Company::1::NoRootImage", ftKDC},
        {P + "Eastman Kodak Company::1::RootImage::9003::DC25", ftK25},
        {P + "Eastman Kodak Company::1::RootImage::9003::NoDC25", ftKDC},
        {P + "Eastman Kodak Company::1::RootImage::No9003", ftKDC},
        {P + "Hasselblad::1", ft3FR},
        {P + "Hasselblad::2", ftFFF},
        {P + "JVC", ftTIFF},
        {P + "Kodak::1::RootImage::9003", ftDCR},
        {P + "Kodak::1::RootImage::No9003", ftTIFF},
        {P + "Konica Minolta", ftTIFF},
        {P + "Mamiya", ftMEF},
        {P + "Minolta", ftTIFF},
        {P + "Nikon::1::NoRootImage", ftNRW},
        {P + "Nikon::1::RootImage", ftNEF},
        {P + "Nikon::2", ftTIFF},
        {P + "NoMake::1::RootImage::No9003::NoDC25::NoRoot8606PKTS::NoRoot85FF", ftTIFF},
        {P + "NoMake::1::RootImage::No9003::NoDC25::NoRoot8606PKTS::Root85FF", ftTIFF},
        {P + "NoMake::1::RootImage::No9003::NoDC25::Root8606PKTS", ftMOS},
        {P + "NoMake::2", ftTIFF},
        {P + "NoMake::3", ftFFF},
        {P + "Olympus", ftTIFF},
        {P + "Pentax", ftPEF},
        {P + "Phase One", ftTIFF},
        {P + "Samsung", ftPEF},
        {P + "Seiko", ftERF},
        {P + "Sony::1", ftTIFF},
        {P + "Sony::2", ftSRF},
        {Q + "NoMake::1::RootImage::No9003::NoDC25::NoRoot8606PKTS", ftHDR},
        {Q + "NoMake::1::RootImage::No9003::NoDC25::Root8606PKTS::Root85FF::NoRoot8602", ftHDR},
        {Q + "NoMake::1::RootImage::No9003::NoDC25::Root8606PKTS::Root85FF::Root8602", ftMOS},
    };
  }();
  return table;
}

const TiffTag* TiffAnalyzer::topTag(std::uint16_t number) const {
  const TiffFile* root = FParser.tiff();
  return root ? root->findTag(number, false) : nullptr;
}

std::string TiffAnalyzer::tagText(std::uint16_t number) const {
  std::string text;
  if (!readTagString(topTag(number), FParser, 128, text)) return {};
  return Utils::trimSpace(text);
}

bool TiffAnalyzer::findTiffType() {
  const ETiffSignature signature = FParser.tiff()->signature();
  switch (signature) {
    case tsIntel:
    case tsMotorola:
      FTrueTIFFHeader = true;
      return findTypeByDecisionPath();
    case tsOlympusIntel:
    case tsOlympusMotorola:
      FFileType = ftORF;
      FTrueTIFFHeader = false;
      return true;
    case tsPanasonicIntel: {
      FTrueTIFFHeader = false;
      // The raw format version ("0100", "0300", ...): versions above 2 are RW2.
      const std::string version = tagText(1);
      FFileType = version.size() >= 2 && static_cast<signed char>(version[1]) > 0x32 ? ftRW2 : ftLeicaPanasonicRAW;
      return true;
    }
    default:
      LOG_ERROR << "Unhandled signature type " << static_cast<std::uint32_t>(signature);
      return false;
  }
}

std::string TiffAnalyzer::decisionToken(int level) const {
  const auto has = [this](std::uint16_t n) { return topTag(n) != nullptr; };
  const auto either = [](bool test, const char* yes, const char* no) { return std::string(test ? yes : no); };
  switch (level) {
    case 0:
      return either(has(50706), "DNGVersion", "NoDNGVersion");
    case 1:
      return either(has(50648), "C5D8", "NoC5D8");
    case 2:
      return either(has(50453), "C515", "NoC515");
    case 3:
      return either(has(50740), "DNGPD", "NoDNGPD");
    case 4:
      return either(beginsWith(Utils::asciiLowerCase(FModel), "dslr"), "DSLR", "NoDSLR");
    case 5: {
      const TiffTag* t = topTag(34954);
      return either(t && t->ifdcount() > 0, "Root888ASI", "NoRoot888ASI");
    }
    case 6:
      return FNormalizedMake;
    case 7:
      return std::to_string(FParser.tiff()->ifdcount());
    case 8:
      return either(has(273) || has(324), "RootImage", "NoRootImage");
    case 9:
      return either(has(36867), "9003", "No9003");
    case 10:
      return either(beginsWith(Utils::asciiLowerCase(FSoftware), "dc25"), "DC25", "NoDC25");
    case 11: {
      const std::string text = Utils::asciiLowerCase(tagText(34310));
      return either(beginsWith(text, "pkts") || beginsWith(text, "stkp"), "Root8606PKTS", "NoRoot8606PKTS");
    }
    case 12:
      return either(has(34303), "Root85FF", "NoRoot85FF");
    case 13:
      return either(has(34306), "Root8602", "NoRoot8602");
    default:
      return {};
  }
}

bool TiffAnalyzer::findTypeByDecisionPath() {
  const auto& table = decisionTable();
  std::string path;
  for (int level = 0; level <= 13; ++level) {
    if (!path.empty()) path += "::";
    path += decisionToken(level);
    const auto hit = table.find(path);
    if (hit != table.end()) {
      FFileType = hit->second;
      return true;
    }
  }
  FFileType = ftTIFF;
  return true;
}

std::int64_t TiffAnalyzer::search(const void* pattern, std::uint32_t length, std::uint64_t from,
                                  std::uint64_t window) {
  const std::uint64_t to = Utils::satAdd(from, window);
  return FParser.find(pattern, length, from, to);
}

void TiffAnalyzer::extendToTrailer(std::uint64_t start, std::uint32_t window) {
  try {
    const std::int64_t found = search("cbipcbbl", 8, start, window);
    if (found >= 0) FFileSize = static_cast<std::uint64_t>(found) + 8;
  } catch (const Utils::DataAccessError&) {
    // A search that cannot read its window finds no trailer.
  }
}

void TiffAnalyzer::appendJpegImages(std::uint64_t start, std::uint32_t window, std::uint32_t count,
                                    bool stopAtSectorStart) {
  static constexpr std::uint8_t soi[] = {0xFF, 0xD8, 0xFF};
  try {
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::int64_t found = search(soi, sizeof soi, start, window);
      if (found < 0) return;
      const auto at = static_cast<std::uint64_t>(found);
      // Files on a disk begin at sector starts: a JPEG there is most likely
      // the next file, which the scan finds on its own, not a picture of this one.
      if (stopAtSectorStart && at % kTiffSector == 0) return;
      JPEGParser jpeg(FParser, at, kAll);
      if (failed(jpeg.parse(Parser::flagFileSize))) return;
      FFileSize = at + jpeg.fileSize();
      start = FFileSize;
    }
  } catch (const Utils::DataAccessError&) {
    // What could not be read ends the chain; the images before it stay.
  }
}

void TiffAnalyzer::fFirst() { FFileSize = std::max(FFileSize, FParser.getEndOfFile()); }

bool TiffAnalyzer::findTiffSize() {
  FFileSize = FParser.getEndOfStructures();
  switch (FFileType) {
    case ftTIFF:
      fFirst();
      tiffRule();
      return true;
    case ftDNG:
      fFirst();
      appendJpegImages(FFileSize, 512, 1, true);
      return true;
    case ftCR2:
      fFirst();
      cr2Rule();
      return true;
    case ftNEF:
      fFirst();
      extendToTrailer(FFileSize, 32768);
      return true;
    case ftSRF: {
      // The raw strip follows the structures directly.
      std::uint32_t bytes;
      try {
        if (!readTagUInt(topTag(279), FParser, bytes)) return false;
      } catch (const Utils::DataAccessError&) {
        return false;  // a count-0 StripByteCounts: no size rather than an exception
      }
      FFileSize += bytes;
      return true;
    }
    case ftSR2:
    case ftARW:
      return sonyRule();
    case ftKDC:
      kdcRule();
      return true;
    case ftDCR:
      fFirst();
      dcrRule();
      return true;
    case ft3FR:
      threeFRRule();
      return true;
    case ftORF:
      fFirst();
      orfRule();
      return true;
    case ftRW2:
    case ftLeicaPanasonicRAW:
      fFirst();
      return panasonicRule();
    default:
      FFileSize = std::max(FFileSize, FParser.getEndOfFile());
      return true;
  }
}

void TiffAnalyzer::tiffRule() {
  if (FNormalizedMake == "Canon") {
    // Padded to 16 bytes after the JPEG images, when any follow.
    const std::uint64_t before = FFileSize;
    appendJpegImages(FFileSize, 512, 2, true);
    if (FFileSize != before) FFileSize = Utils::roundUp(FFileSize, 16);
  }
  extendToTrailer(FFileSize, 8192);
  if (FNormalizedMake == "Phase One") {
    // A 16-byte block ending in '>' at a fixed distance closes these files.
    if (const std::uint8_t* block = FParser.data(FFileSize + 538308, 16)) {
      static constexpr std::uint8_t zeros[15] = {};
      if (block[15] == '>' && std::memcmp(block, zeros, 15) == 0) FFileSize += 538324;
    }
  }
}

void TiffAnalyzer::cr2Rule() {
  static constexpr char optional[] = "CANON OPTIONAL DATA";
  constexpr std::uint32_t optionalLength = sizeof optional - 1;
  try {
    if (std::memcmp(FParser.datathrow(FFileSize, optionalLength), optional, optionalLength) != 0) {
      extendToTrailer(FFileSize, 32768);
      return;
    }
    const std::uint32_t length = Utils::loadBE32(FParser.datathrow(FFileSize + 24, 4));
    FFileSize += 28 + std::uint64_t{length};
    if (std::memcmp(FParser.datathrow(FFileSize, optionalLength), optional, optionalLength) == 0) {
      static constexpr std::uint8_t eoi[] = {0xFF, 0xD9};
      const std::int64_t found = search(eoi, sizeof eoi, FFileSize, 256);
      if (found >= 0) FFileSize = static_cast<std::uint64_t>(found) + 2;
    }
  } catch (const Utils::DataAccessError&) {
    // The size reached so far stands.
  }
}

bool TiffAnalyzer::sonyRule() {
  const TiffTag* subIFDs = topTag(330);
  const TiffTag* privateData = topTag(50740);
  if (!subIFDs || !privateData) return false;
  if (subIFDs->ifdcount() > 0) {
    FFileSize = FParser.getEndOfStrips();
  } else {
    try {
      std::uint64_t base;
      if (subIFDs->indirect()) {
        base = subIFDs->offset();
      } else {
        std::uint32_t first;
        if (!readTagUInt(subIFDs, FParser, first)) return false;
        base = first;
      }
      const std::uint8_t* pointer = privateData->rawdata(FParser, 0, 4);
      if (!pointer) return false;
      std::uint32_t raw;
      std::memcpy(&raw, pointer, 4);
      const std::uint64_t block = privateData->tohost(raw);
      const std::uint8_t* header = FParser.data(block, 512);
      static constexpr std::uint8_t mri[] = {0x00, 'M', 'R', 'I'};
      if (!header || std::memcmp(header, mri, 4) != 0) return false;
      std::memcpy(&raw, header + 4, 4);
      const std::uint32_t distance = FParser.tohost(raw);
      // v may lie beyond the 512 bytes read: it is read through the view.
      const std::uint32_t v = FParser.tohost(FParser.at<std::uint32_t>(block + 4 + distance));
      FFileSize = v + base;
      if (FFileSize > 0x10000000) return false;
    } catch (const Utils::DataAccessError&) {
      return false;
    }
  }
  if (FModel == "DSLR-A380") FFileSize = Utils::roundUp(FFileSize, 32768);
  return true;
}

void TiffAnalyzer::kdcRule() {
  const std::uint64_t structures = FFileSize;
  std::uint64_t m = 0;
  try {
    std::vector<const TiffIFD*> ifds;
    FParser.tiff()->collectIFDs(ifds);
    for (const TiffIFD* ifd : ifds) {
      const TiffTag* offsets = ifd->findTag(273, false);
      const TiffTag* counts = ifd->findTag(279, false);
      if (!offsets || !counts || !offsets->indirect() || counts->indirect()) continue;
      std::uint32_t v;
      if (readTagUInt(counts, FParser, v) && v == offsets->count())
        m = std::max(m, std::uint64_t{offsets->offset()} + v);
    }
  } catch (const Utils::DataAccessError&) {
    FFileSize = structures;
    return;
  }
  if (m == 0)
    fFirst();
  else
    FFileSize = m;
}

bool TiffAnalyzer::chooseStrip(std::uint32_t compression, std::uint64_t& offset, std::uint64_t& count) {
  offset = 0;
  count = 0;
  try {
    std::vector<const TiffIFD*> ifds;
    FParser.tiff()->collectIFDs(ifds);
    for (const TiffIFD* ifd : ifds) {
      const TiffTag* offsets = ifd->findTag(273, false);
      const TiffTag* counts = ifd->findTag(279, false);
      const TiffTag* method = ifd->findTag(259, false);
      if (!offsets || !counts || !method) continue;
      std::uint32_t o, c, m;
      if (!readTagUInt(offsets, FParser, o) || !readTagUInt(counts, FParser, c) || !readTagUInt(method, FParser, m))
        continue;
      if (m == compression && offset + count < std::uint64_t{o} + c) {
        offset = o;
        count = c;
      }
    }
  } catch (const Utils::DataAccessError&) {
    return false;
  }
  return true;
}

void TiffAnalyzer::dcrRule() {
  std::uint64_t o, c;
  if (!chooseStrip(65000, o, c)) return;
  if (c != 0) FFileSize = std::max(o + Utils::roundUp(c, 512) + 4096, FFileSize);
}

void TiffAnalyzer::threeFRRule() {
  std::uint64_t o, c;
  if (!chooseStrip(7, o, c) || c == 0) return;
  try {
    JPEGParser jpeg(FParser, o, kAll);
    if (jpeg.parse(Parser::flagFileSize) == ParseResult::Parsed) {
      FFileSize = std::max(Utils::roundUp(o + jpeg.fileSize(), 512), FFileSize);
      return;
    }
    // A cut or damaged JPEG: its end marker, padded as these cameras pad it.
    static constexpr std::uint8_t padded[] = {0xFF, 0xD9, 0xFF, 0xFF, 0xFF, 0xFF};
    static constexpr std::uint8_t zeroed[] = {0xFF, 0xD9, 0x00, 0x00, 0x00, 0x00};
    for (const std::uint8_t* pattern : {padded, zeroed}) {
      const std::int64_t found = search(pattern, 6, o, c);
      if (found >= 0) {
        FFileSize = Utils::roundUp(static_cast<std::uint64_t>(found) + 2, 2048);
        return;
      }
    }
    FFileSize = std::max(o + c, FFileSize);
  } catch (const Utils::DataAccessError&) {
    // The size reached so far stands.
  }
}

void TiffAnalyzer::orfRule() {
  const bool cameraModel = FModel.size() >= 2 && ((FModel.front() == 'C' && FModel.back() == 'Z') ||
                                                   beginsWith(FModel, "SP"));
  const TiffTag* stripOffsets = topTag(273);
  if (!cameraModel || !stripOffsets || !stripOffsets->indirect()) return;
  const std::uint64_t extra = beginsWith(FSoftware, "v5") ? 0 : 4096;
  const std::uint8_t* first = nullptr;
  try {
    first = stripOffsets->rawdata(FParser, 0, 4);
  } catch (const Utils::DataAccessError&) {
  }
  if (!first) return;  // no first strip offset: the size by the structure stands
  std::uint32_t raw;
  std::memcpy(&raw, first, 4);
  const std::uint64_t strip = stripOffsets->tohost(raw);
  // The raw data runs in 4096-byte units from the first strip.
  const std::uint64_t fromStrip = FFileSize >= strip ? FFileSize - strip : 0;
  FFileSize = Utils::roundUp(fromStrip, 4096) + extra + strip;
  appendJpegImages(FFileSize, 256, 1);
}

bool TiffAnalyzer::panasonicRule() {
  std::string version = tagText(1);
  if (version.size() < 2) version = "0100";
  const long major = std::strtol(version.substr(0, 2).c_str(), nullptr, 10);
  try {
    if (major >= 3) {
      const TiffTag* rawOffset = topTag(280);
      const TiffTag* width = topTag(2);
      const TiffTag* height = topTag(3);
      std::uint32_t o, w, h;
      if (!rawOffset || !width || !height || rawOffset->indirect() || width->indirect() || height->indirect() ||
          !readTagUInt(rawOffset, FParser, o) || !readTagUInt(width, FParser, w) || !readTagUInt(height, FParser, h))
        return false;
      // 16 bytes for every 14 pixels, in 16 KiB units.
      FFileSize = o + Utils::roundUp(std::uint64_t{w} * h * 8 / 7, 16384);
      FDimensionSizedFrom = o;
    } else if (major == 2) {
      std::uint32_t layout, s, n;
      if (readTagUInt(topTag(45), FParser, layout) && layout == 3 && readTagUInt(topTag(273), FParser, s) &&
          readTagUInt(topTag(279), FParser, n)) {
        FFileSize = s + static_cast<std::uint64_t>(n / 1.75);
        FDimensionSizedFrom = s;
      }
      if (FModel != "DMC-LX2" && FModel != "DMC-FZ50") FFileSize = Utils::roundUp(FFileSize, 512);
    }
  } catch (const Utils::DataAccessError&) {
    return false;  // a count-0 tag: no size rather than an exception
  }
  return true;
}

void TiffAnalyzer::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FFileType", FFileType);
  Log::logField(logger, "FFileSize", FFileSize);
  Log::logField(logger, "FTrueTIFFHeader", FTrueTIFFHeader);
  Log::logField(logger, "FMake", FMake);
  Log::logField(logger, "FModel", FModel);
  Log::logField(logger, "FSoftware", FSoftware);
  Log::logField(logger, "FNormalizedMake", FNormalizedMake);
}

}  // namespace FileInf
