#pragma once

#include <cstdint>
#include <string>

// The JPEG marker vocabulary: each test takes the code, the byte after 0xFF.
namespace ContentRecognition::Jpeg {

// RST0-RST7.
bool isRstMarker(std::uint8_t marker);
// Every frame header: baseline, extended, progressive and lossless frames with
// Huffman or arithmetic coding, their differential forms, and JPEG-LS (F7).
bool isSofMarker(std::uint8_t marker);
bool isSoiOrEoi(std::uint8_t marker);
// A two-byte length follows the marker. SOS is not among them: its
// entropy-coded data makes it a case of its own.
bool hasSegmentLength(std::uint8_t marker);
bool isSosMarker(std::uint8_t marker);
bool isKnownMarker(std::uint8_t marker);

// "SOF0", "DHT", "APP1" ...; "UNDEFINED(C8)" for a code without a name.
std::string markerName(std::uint8_t marker);

}  // namespace ContentRecognition::Jpeg
