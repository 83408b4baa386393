#include "FileInfo/CameraRaw/FileTypePhaseOneRawTIF.h"

#include "FileInfo/CameraRaw/RecordText.h"
#include "FileInfo/FileInformation.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/StringUtils.h"

#include <cstring>

namespace FileInf {

namespace {

constexpr std::uint32_t phaseOneMaxEntries = 512;
constexpr std::uint32_t phaseOneEntrySize = 16;

enum : std::uint32_t { tagRawHeight = 0x109, tagWidth = 0x10C, tagHeight = 0x10D, tagModel = 0x301 };

// Camera backs that write no model text, known by their raw height.
const char* backByRawHeight(std::uint32_t height) {
  switch (height) {
    case 2060: return "LightPhase";
    case 2682: return "H10";
    case 4128: return "H20";
    case 5488: return "H25";
    default: return nullptr;
  }
}

}  // namespace

FileTypePhaseOneRawTIF::~FileTypePhaseOneRawTIF() = default;

FileTypeHandler* FileTypePhaseOneRawTIF::create(Utils::DataView& view, unsigned long long size,
                                                FileInformation& info) {
  return new FileTypePhaseOneRawTIF(view, size, info);
}

bool FileTypePhaseOneRawTIF::analyze() {
  std::uint8_t header[12];
  std::memcpy(header, atp<std::uint8_t>(0, sizeof header), sizeof header);
  const bool little = header[0] == 'I';
  if (little ? std::memcmp(header + 5, "waR", 3) != 0 : std::memcmp(header + 4, "Raw", 3) != 0) return false;
  auto u32 = [little](const std::uint8_t* b) { return little ? Utils::loadLE32(b) : Utils::loadBE32(b); };

  const std::uint64_t directory = u32(header + 8);
  const std::uint32_t entries = u32(atp<std::uint8_t>(directory, 8));
  if (entries > phaseOneMaxEntries) return false;

  FInfo.setByteOrder(little ? boLSB : boMSB);
  FInfo.setBitsPerPixel(24);
  FInfo.setFileType(ftPhaseOneRawTIF);

  std::uint32_t rawHeight = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    std::uint8_t entry[phaseOneEntrySize];
    std::memcpy(entry, atp<std::uint8_t>(directory + 8 + std::uint64_t{phaseOneEntrySize} * i, phaseOneEntrySize), phaseOneEntrySize);
    const std::uint32_t value = u32(entry + 12);
    switch (u32(entry)) {
      case tagRawHeight: rawHeight = value; break;
      case tagWidth: FInfo.setWidth(value); break;
      case tagHeight: FInfo.setHeight(value); break;
      case tagModel: {
        const std::string text = readRecordText(*this, value, u32(entry + 8));
        FInfo.setDeviceBrand("Phase One");
        FInfo.setDeviceModel(Utils::stringAt(text.data(), 0, text.size()));
        break;
      }
      default: break;
    }
  }
  if (!FInfo.hasElement(fieDeviceModel)) {
    if (const char* back = backByRawHeight(rawHeight)) {
      FInfo.setDeviceBrand("Phase One");
      FInfo.setDeviceModel(back);
    }
  }
  return true;
}

}  // namespace FileInf
