#include "Defragmenter/Jpeg/Impl/JpegMarkers.h"

#include "Foundation/StringConversion.h"

namespace ContentRecognition::Jpeg {

bool isRstMarker(std::uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

bool isSofMarker(std::uint8_t marker) {
  if (marker == 0xF7) return true;
  // C4 (DHT), C8 (reserved) and CC (DAC) lie among the frame headers.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool isSoiOrEoi(std::uint8_t marker) { return marker == 0xD8 || marker == 0xD9; }

bool hasSegmentLength(std::uint8_t marker) {
  return marker == 0x01 || (marker >= 0xC0 && marker <= 0xC7) || (marker >= 0xC9 && marker <= 0xCF) ||
         (marker >= 0xDB && marker <= 0xFE);
}

bool isSosMarker(std::uint8_t marker) { return marker == 0xDA; }

bool isKnownMarker(std::uint8_t marker) {
  return isSoiOrEoi(marker) || hasSegmentLength(marker) || isSosMarker(marker);
}

std::string markerName(std::uint8_t marker) {
  const std::string n = Utils::toString(static_cast<unsigned>(marker & 0x0F));
  switch (marker) {
    case 0x01: return "TEM";
    case 0xC4: return "DHT";
    case 0xC8: break;
    case 0xCC: return "DAC";
    case 0xD8: return "SOI";
    case 0xD9: return "EOI";
    case 0xDA: return "SOS";
    case 0xDB: return "DQT";
    case 0xDC: return "DNL";
    case 0xDD: return "DRI";
    case 0xDE: return "DHP";
    case 0xDF: return "EXP";
    case 0xF7: return "SOF48";
    case 0xF8: return "LSE";
    case 0xFE: return "COM";
    default:
      if (marker >= 0xC0 && marker <= 0xCF) return "SOF" + n;
      if (isRstMarker(marker)) return "RST" + n;
      if (marker >= 0xE0 && marker <= 0xEF) return "APP" + n;
      if (marker >= 0xF0 && marker <= 0xFD) return "JPG" + n;
      break;
  }
  return "UNDEFINED(" + Utils::toHexStringOfMinLength(marker, 2) + ")";
}

}  // namespace ContentRecognition::Jpeg
