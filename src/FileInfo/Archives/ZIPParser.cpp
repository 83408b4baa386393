#include "FileInfo/Archives/ZIPParser.h"

#include "FileInfo/Archives/ZIPRecords.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/CaseMapping.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace FileInf {

namespace {

constexpr std::uint16_t maxNameLength = 2048;
constexpr std::uint32_t descriptorSignature = 0x08074B50;
constexpr std::uint8_t localSignatureBytes[] = {'P', 'K', 3, 4};
constexpr std::uint8_t centralSignatureBytes[] = {'P', 'K', 1, 2};
// A stored "mimetype" member holds a short text; anything longer is not one.
constexpr std::uint32_t maxMimeTypeLength = 256;

struct NameType {
  std::string_view name;  // lower case
  EFileType type;
};

constexpr NameType namedTypes[] = {
    {"word/document.xml", ftDOCX},
    {"ppt/presentation.xml", ftPPTX},
    {"xl/workbook.xml", ftXLSX},
    {"meta-inf/manifest.mf", ftJAR},
};

bool namesSpreadsheet(std::string_view mimeType) {
  return mimeType.find("spreadsheet") != std::string_view::npos ||
         mimeType.find("sun.xml.calc") != std::string_view::npos;
}

constexpr std::uint8_t descriptorSignatureBytes[] = {'P', 'K', 7, 8};

}  // namespace

ZIPParser::~ZIPParser() = default;

void ZIPParser::reset() {
  FEncrypted = false;
  FCompressedSize = 0;
  FUncompressedSize = 0;
  FFileCount = 0;
  FDirectoryCount = 0;
}

ZIPParser::MimeType ZIPParser::readMimeType(const LocalFileHeader& header, std::uint64_t dataStart) {
  std::uint64_t length = header.compressedSize;
  // Written as a stream: the stored text runs up to its data descriptor.
  if ((header.flags & 0x0008) != 0 && length == 0) {
    const std::int64_t descriptor =
        find(descriptorSignatureBytes, 4, dataStart, std::min(byteSize(), dataStart + maxMimeTypeLength));
    if (descriptor < 0) return MimeType::none;
    length = static_cast<std::uint64_t>(descriptor) - dataStart;
  }
  if (length > maxMimeTypeLength) return MimeType::none;
  const char* text = atpnothrow<char>(dataStart, static_cast<std::uint32_t>(length));
  if (text == nullptr) return MimeType::none;
  return namesSpreadsheet(std::string_view(text, length)) ? MimeType::spreadsheet : MimeType::other;
}

// One search for "PK" serves both signatures: searching for each on its own
// read a streamed member's data twice, often all the way to the data's end
// (a cut-off archive in a scan). A "PK" is rare in any data, so checking the
// two bytes after each costs nothing that shows.
std::int64_t ZIPParser::nextHeaderSignature(std::uint64_t from) {
  static_assert(localSignatureBytes[0] == 'P' && localSignatureBytes[1] == 'K' && centralSignatureBytes[0] == 'P' &&
                centralSignatureBytes[1] == 'K');
  const std::uint64_t end = byteSize();
  for (;;) {
    const std::int64_t found = find(localSignatureBytes, 2, from, end);
    if (found < 0) return -1;
    const auto at = static_cast<std::uint64_t>(found);
    if (end - at < 4) return -1;  // no later signature fits either
    const std::uint8_t* rest = atpnothrow<std::uint8_t>(at + 2, 2);
    if (rest == nullptr) return -1;
    if ((rest[0] == localSignatureBytes[2] && rest[1] == localSignatureBytes[3]) ||
        (rest[0] == centralSignatureBytes[2] && rest[1] == centralSignatureBytes[3]))
      return found;
    from = at + 1;
  }
}

bool ZIPParser::descriptorEndsMember(std::uint64_t dataStart, std::uint64_t end) {
  // The descriptor: its signature (optional), the CRC, then the compressed
  // and uncompressed sizes, of 4 bytes each or of 8 in a ZIP64 archive.
  const std::uint64_t length = end - dataStart;
  const auto read = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, 24));
  const std::uint8_t* const tail = atpnothrow<std::uint8_t>(end - read, read);
  if (tail == nullptr) return false;
  const std::uint8_t* const tailEnd = tail + read;
  // The member's data is `length` less the descriptor's own bytes.
  const auto ends = [&](std::uint32_t descriptor, std::uint64_t size) {
    if (length < descriptor || size != length - descriptor) return false;
    // Of 12 and 20 bytes without the signature, of 16 and 24 with it.
    return descriptor == 12 || descriptor == 20 || Utils::loadLE32(tailEnd - descriptor) == descriptorSignature;
  };
  if (length >= 12) {
    const std::uint32_t size = Utils::loadLE32(tailEnd - 8);
    if (ends(12, size) || ends(16, size)) return true;
  }
  if (length >= 20) {
    const std::uint64_t size = Utils::loadLE32(tailEnd - 16) | std::uint64_t{Utils::loadLE32(tailEnd - 12)} << 32;
    if (ends(20, size) || ends(24, size)) return true;
  }
  return false;
}

std::uint64_t ZIPParser::walkLocalHeaders() {
  MimeType mimeType = MimeType::none;
  std::uint64_t position = 0;
  for (;;) {
    LocalFileHeader header;
    std::string name;
    try {
      header = LocalFileHeader::read(*this, position);
      if (header.magic != LocalFileHeader::signature || header.nameLength > maxNameLength) break;
      const auto* bytes = atp<char>(position + LocalFileHeader::size, header.nameLength);
      name.assign(bytes, std::find(bytes, bytes + header.nameLength, '\0'));
    } catch (const Utils::DataAccessError&) {
      // The first header decides whether this is an archive at all; a later
      // one that does not fit ends the walk with what was found before it.
      if (position == 0) throw;
      break;
    }

    if ((header.flags & 0x0001) != 0) FEncrypted = true;
    FCompressedSize += header.compressedSize;
    FUncompressedSize += header.uncompressedSize;
    LOG_DEBUG << "FileName " << name;

    const std::string lower = Utils::unicodeLowerCase(name);
    for (const NameType& row : namedTypes)
      if (lower == row.name) setFileType(row.type);
    if (!name.empty() && name.back() == '/')
      ++FDirectoryCount;
    else
      ++FFileCount;

    const std::uint64_t dataStart = position + LocalFileHeader::size + header.nameLength + header.extraLength;
    if (name == "mimetype" && header.method == 0) mimeType = readMimeType(header, dataStart);
    position = dataStart + header.compressedSize;

    if ((header.flags & 0x0008) != 0) {
      try {
        if (Utils::loadLE32(atp<std::uint8_t>(position, 4)) == descriptorSignature)
          position += 16;
        else if (Utils::loadLE32(atp<std::uint8_t>(position + 2, 4)) == descriptorSignature)
          position += 18;
        else
          position += 12;
      } catch (const Utils::DataAccessError&) {
        break;
      }
      if (header.compressedSize == 0) {
        // Only a member written as a stream (sizes in the descriptor) marks a
        // StarOffice spreadsheet, and only when a mimetype member, if any,
        // says spreadsheet: LibreOffice texts have a content.xml too.
        if (name == "content.xml" && mimeType != MimeType::other) setFileType(ftSXC);
        // The member's length is unknown: go on at the nearer of the next
        // member and this archive's central directory, when the data
        // descriptor just before it gives the member's length. A member's
        // start left in old data (a disk's slack) has none there: the next
        // signature may be another archive's, far away, and the walk ends.
        const std::int64_t next = nextHeaderSignature(position);
        if (next < 0) continue;
        if (!descriptorEndsMember(dataStart, static_cast<std::uint64_t>(next))) break;
        position = static_cast<std::uint64_t>(next);
      }
    }
  }
  return position;
}

ParseResult ZIPParser::doParse() {
  setFileType(ftZIP);
  std::uint64_t position = walkLocalHeaders();
  if (position == 0) return ParseResult::NotMine;

  // From here on the data may end anywhere: the archive found so far stands,
  // measured up to where the walk stopped but never beyond the data.
  const auto partial = [this](std::uint64_t at) {
    setFileSize(std::min(at, byteSize()));
    return ParseResult::Partial;
  };
  try {
    CentralFileHeader central = CentralFileHeader::read(*this, position);
    if (central.magic != CentralFileHeader::signature) return partial(position);
    while (central.magic == CentralFileHeader::signature) {
      position += CentralFileHeader::size + std::uint64_t{central.nameLength} + central.extraLength +
                  central.commentLength;
      central = CentralFileHeader::read(*this, position);
    }
  } catch (const Utils::DataAccessError&) {
  }
  CentralDirectoryFooter footer;
  try {
    footer = CentralDirectoryFooter::read(*this, position);
  } catch (const Utils::DataAccessError&) {
    return partial(position);
  }
  if (footer.magic != CentralDirectoryFooter::signature) return partial(position);
  position += CentralDirectoryFooter::size + std::uint64_t{footer.commentLength};
  // A comment cut off by the end of the data.
  if (position > byteSize()) return partial(position);
  setFileSize(position);
  return ParseResult::Parsed;
}

}  // namespace FileInf
