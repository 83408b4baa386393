#include "FileInfo/Documents/OLEStreamParser.h"

#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "Foundation/UnicodeConversion.h"

#include <algorithm>
#include <unordered_set>

namespace FileInf {

namespace {

// The format uses 512- and 4096-byte sectors; anything far outside cannot be
// a real file, and a shift of 32 or more would not fit the sector size.
constexpr std::uint16_t minSectorShift = 7;
constexpr std::uint16_t maxSectorShift = 16;
constexpr std::int32_t freeSector = -1;

std::int32_t entryAt(const std::uint8_t* sector, std::uint32_t index) {
  return static_cast<std::int32_t>(Utils::loadLE32(sector + 4 * std::uint64_t{index}));
}

struct OleNameType {
  const char16_t* name;
  EFileType type;
};

// First match wins; "JSRV_SummaryInformation" is tested on its own below.
constexpr OleNameType oleNamedTypes[] = {
    {u"WordDocument", ftDOC}, {u"PowerPoint Document", ftPPT}, {u"PP40", ftPPT},
    {u"Quill", ftPUB},        {u"Book", ftXLS},                {u"Workbook", ftXLS},
};

EFileType typeOfName(const std::u16string& name) {
  for (const OleNameType& row : oleNamedTypes)
    if (name == row.name) return row.type;
  if (name.find(u"JSRV_SummaryInformation") != std::u16string::npos) return ftJTD;
  return ftOLEStream;
}

}  // namespace

OLEStreamParser::~OLEStreamParser() = default;

void OLEStreamParser::reset() {}

const std::uint8_t* OLEStreamParser::sectorData(std::uint32_t sector) {
  // In 64 bits: sector numbers up to 2^31 with 4 KiB sectors lie past 4 GiB.
  return atp<std::uint8_t>((std::uint64_t{sector} + 1) * FSectorSize, FSectorSize);
}

bool OLEStreamParser::readSectorChain(std::int32_t start, std::vector<std::int32_t>& out) {
  if (start < 0) return false;
  const std::uint32_t perSector = FSectorSize / 4;
  std::unordered_set<std::int32_t> visited;
  for (std::int32_t c = start; c >= 0;) {
    if (!visited.insert(c).second) return false;
    const std::uint32_t fatIndex = static_cast<std::uint32_t>(c) / perSector;
    if (fatIndex >= FFatSectors.size()) return false;
    const std::int32_t next =
        entryAt(sectorData(static_cast<std::uint32_t>(FFatSectors[fatIndex])), static_cast<std::uint32_t>(c) % perSector);
    out.push_back(c);
    c = next;
  }
  return true;
}

ParseResult OLEStreamParser::readFatSectors(const OLEHeader& header) {
  FFatSectors.clear();
  bool complete = false;
  for (std::int32_t sector : header.difat) {
    if (sector < 0) {
      complete = true;
      break;
    }
    FFatSectors.push_back(sector);
  }

  std::uint64_t difatRead = 0;
  if (!complete && header.difatSectorCount != 0) {
    if (header.firstDifatSector < 0) return ParseResult::NotMine;
    const std::uint32_t perSector = FSectorSize / 4 - 1;
    std::unordered_set<std::int32_t> visited;
    std::int32_t sector = header.firstDifatSector;
    // One sector more than the header announces is enough to see the count
    // is wrong; a longer (or endless) chain is not followed.
    while (!complete && difatRead <= header.difatSectorCount) {
      if (!visited.insert(sector).second) return ParseResult::NotMine;
      const std::uint8_t* data = sectorData(static_cast<std::uint32_t>(sector));
      ++difatRead;
      for (std::uint32_t i = 0; i < perSector; ++i) {
        const std::int32_t fat = entryAt(data, i);
        if (fat < 0) {
          complete = true;
          break;
        }
        FFatSectors.push_back(fat);
      }
      // More FAT sectors than the header counts: the count check fails anyway.
      if (FFatSectors.size() > header.fatSectorCount) return ParseResult::NotMine;
      if (complete) break;
      sector = entryAt(data, perSector);
      if (sector < 0) break;
    }
  }
  if (difatRead != header.difatSectorCount) return ParseResult::NotMine;
  if (FFatSectors.size() != header.fatSectorCount) return ParseResult::NotMine;
  return ParseResult::Parsed;
}

ParseResult OLEStreamParser::doParse() {
  const OLEHeader header = OLEHeader::read(*this, 0);
  if (header.byteOrder != 0xFFFE) return ParseResult::NotMine;
  if (header.sectorShift < minSectorShift || header.sectorShift > maxSectorShift) return ParseResult::NotMine;
  FSectorSize = std::uint32_t{1} << header.sectorShift;

  if (const ParseResult r = readFatSectors(header); r != ParseResult::Parsed) return r;

  FMiniFatChain.clear();
  if (header.firstMiniFatSector >= 0) {
    if (!readSectorChain(header.firstMiniFatSector, FMiniFatChain)) return ParseResult::NotMine;
  }
  if (FMiniFatChain.size() != header.miniFatSectorCount) return ParseResult::NotMine;

  setFileType(ftOLEStream);
  FMiniStreamStart = -2;
  std::vector<std::int32_t> directory;
  if (!readSectorChain(header.firstDirectorySector, directory)) return ParseResult::NotMine;

  std::uint32_t wordSize = 0;
  std::uint32_t wordStart = 0;
  const std::uint32_t entriesPerSector = FSectorSize / OLEDirectoryEntry::size;
  for (std::int32_t sector : directory) {
    for (std::uint32_t i = 0; i < entriesPerSector; ++i) {
      // Read entry by entry: a sector pointer lasts only until the next read.
      const OLEDirectoryEntry entry = OLEDirectoryEntry::decode(
          sectorData(static_cast<std::uint32_t>(sector)) + std::uint64_t{i} * OLEDirectoryEntry::size);
      if (entry.objectType == 0) continue;
      LOG_DEBUG << "Name: " << Utils::utf16ToUtf8(entry.name) << " Size " << entry.streamSize << " First SecID 0x"
                << std::noshowbase << std::hex << entry.startSector;
      if (fileType() == ftOLEStream) {
        setFileType(typeOfName(entry.name));
        if (fileType() == ftDOC) {
          wordStart = entry.startSector;
          wordSize = entry.streamSize;
        }
      }
      if (entry.objectType == 5) FMiniStreamStart = static_cast<std::int32_t>(entry.startSector);
    }
  }

  FMiniStreamChain.clear();
  if (FMiniStreamStart >= 0 && !readSectorChain(FMiniStreamStart, FMiniStreamChain)) return ParseResult::NotMine;

  std::int32_t highest = 0;
  const auto raise = [&highest](std::int32_t sector) { highest = std::max(highest, sector); };
  raise(header.firstDirectorySector);
  raise(header.firstDifatSector);
  raise(header.firstMiniFatSector);
  for (std::int32_t sector : header.difat) raise(sector);
  for (std::int32_t sector : FMiniStreamChain) raise(sector);
  const std::uint32_t perFatSector = FSectorSize / 4;
  std::uint64_t index = 0;
  for (std::int32_t fatSector : FFatSectors) {
    const std::uint8_t* fat = sectorData(static_cast<std::uint32_t>(fatSector));
    for (std::uint32_t i = 0; i < perFatSector; ++i, ++index) {
      const std::int32_t next = entryAt(fat, i);
      raise(next);
      // A sector in use counts by its own index too: the last sector of a
      // chain (or a one-sector stream) is named by no entry's value.
      if (next != freeSector && index <= 0x7FFFFFFF) raise(static_cast<std::int32_t>(index));
    }
  }
  // In 64 bits: 2^31 sectors of 64 KiB do not fit 32.
  setFileSize((static_cast<std::uint64_t>(highest) + 2) * FSectorSize);

  // A Word stream in ordinary sectors starts with the file-information block,
  // whose flags say whether the document is a template.
  if (wordSize != 0 && wordSize >= header.miniStreamCutoff && static_cast<std::int32_t>(wordStart) >= 0) {
    const std::uint8_t* fib = sectorData(wordStart);
    if (fib[0] == 0xEC && fib[1] == 0xA5 && (fib[10] & 0x01) != 0) setFileType(ftDOT);
  }
  return ParseResult::Parsed;
}

}  // namespace FileInf
