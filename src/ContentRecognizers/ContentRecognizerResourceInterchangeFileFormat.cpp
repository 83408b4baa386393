#include "ContentRecognizers/ContentRecognizerResourceInterchangeFileFormat.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"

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

}  // namespace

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
  addRecognizedFile(fileType, std::uint64_t{header.size()} + 8, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
