#include "ContentRecognizers/ContentRecognizerResourceInterchangeFileFormat.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ContentRecognition {

namespace {

// "RIF", the byte-order letter, the size of what follows the first 8 bytes
// and the form type, as stored.
struct RIFFHeader {
  std::uint8_t bytes[12];

  bool littleEndian() const { return bytes[3] == 'F'; }
  bool bigEndian() const { return bytes[3] == 'X'; }
  std::uint32_t size() const { return littleEndian() ? Utils::loadLE32(bytes + 4) : Utils::loadBE32(bytes + 4); }
  const std::uint8_t* formType() const { return bytes + 8; }
};

struct FormType {
  char code[5];
  FileInf::EFileType fileType;
};

// Tested in this order; the first match decides.
constexpr FormType kFormTypes[] = {
    {"AVI ", FileInf::ftAVI}, {"WAVE", FileInf::ftWAV}, {"RMID", FileInf::ftRMI}, {"CDRA", FileInf::ftCDR},
    {"CDRB", FileInf::ftCDT}, {"CDR9", FileInf::ftPAT}, {"CMX1", FileInf::ftCMX}, {"ACON", FileInf::ftANI},
    {"DLS ", FileInf::ftDLS}, {"WEBP", FileInf::ftWEBP}, {"QLCM", FileInf::ftQCP},
};

// Chunks walked at most: real files have a handful at the top level (AVI:
// hdrl, movi, idx1; WAVE: fmt, data and a few tags). A claim of empty chunks
// stops here instead of costing a read per 8 bytes of a 4 GiB size field.
constexpr std::uint32_t kMaxChunks = 1 << 16;

// A chunk id of another file (a RIFF never nests one) or of no chunk.
bool isChunkId(const std::uint8_t* id) {
  if (std::memcmp(id, "RIF", 3) == 0 && (id[3] == 'F' || id[3] == 'X')) return false;
  return std::all_of(id, id + 4, [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

std::uint64_t ContentRecognizerResourceInterchangeFileFormat::verifiedLength(std::uint64_t claimEnd,
                                                                            bool littleEndian) {
  const std::uint64_t viewSize = view()->byteSize();
  std::uint64_t position = 12;
  for (std::uint32_t step = 0; position < claimEnd; ++step) {
    // A chunk the view cuts: nothing behind it can be read, so nothing
    // found there is at stake.
    if (position >= viewSize || viewSize - position < 8) return ContentRecognizer::verifiedAll;
    if (step == kMaxChunks) return position;
    const std::uint8_t* header = view()->data(position, 8);
    if (header == nullptr || !isChunkId(header)) return position;
    const std::uint64_t size = littleEndian ? Utils::loadLE32(header + 4) : Utils::loadBE32(header + 4);
    // Data padded to an even length; a last chunk may lack its pad byte.
    const std::uint64_t end = position + 8 + size;
    if (end > claimEnd) return position;
    position = std::min(end + (size & 1), claimEnd);
  }
  return ContentRecognizer::verifiedAll;
}

ContentRecognizerResourceInterchangeFileFormat::ContentRecognizerResourceInterchangeFileFormat(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrResourceInterchangeFileFormat]) {}

ContentRecognizer* ContentRecognizerResourceInterchangeFileFormat::create(Utils::DataView* view) {
  return new ContentRecognizerResourceInterchangeFileFormat(view);
}

ErrorCodes::EResult ContentRecognizerResourceInterchangeFileFormat::doAnalyze() {
  const RIFFHeader header = at<RIFFHeader>(0);
  if (!header.littleEndian() && !header.bigEndian()) return ErrorCodes::resOK;

  FileInf::EFileType fileType = FileInf::ftRIFF;
  for (const FormType& form : kFormTypes) {
    if (std::memcmp(header.formType(), form.code, 4) == 0) {
      fileType = form.fileType;
      break;
    }
  }
  if (fileType == FileInf::ftRIFF) {
    const char* form = reinterpret_cast<const char*>(header.formType());
    LOG_DEBUG << "Unrecognized RIFF content: " << std::string(form, strnlen(form, 4));
  }
  // In 64 bits: a size field near 2^32 must not wrap to a tiny file. A size
  // past the device's end is cut there by the scan.
  const std::uint64_t size = std::uint64_t{header.size()} + 8;
  const std::uint64_t verified = verifiedLength(size, header.littleEndian());
  if (verified != ContentRecognizer::verifiedAll)
    LOG_DEBUG << "RIFF chunks walked to " << verified << " of the " << size << " bytes its header claims";
  addClaimedFile(fileType, size, verified, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
