#pragma once

#include "BlockIO/DataView.h"

#include <cstdint>

// Header records of enhanced and placeable Windows metafiles (little-endian).
namespace FileInf {

// The 88-byte header record of an enhanced metafile; all 88 must be readable.
struct EMFHeader {
  static constexpr std::uint32_t size = 88;
  static constexpr std::uint32_t emfSignature = 0x464D4520;  // " EMF"
  std::uint32_t recordType = 0;
  std::int32_t boundsLeft = 0;
  std::int32_t boundsTop = 0;
  std::int32_t boundsRight = 0;
  std::int32_t boundsBottom = 0;
  std::uint32_t signature = 0;
  std::uint32_t fileSize = 0;

  static EMFHeader read(Utils::DataView& view, std::uint64_t offset);
};

// The 22-byte placeable header in front of a Windows metafile.
struct ALDHeader {
  static constexpr std::uint32_t size = 22;
  static constexpr std::uint32_t placeableKey = 0x9AC6CDD7;
  std::uint32_t key = 0;
  std::int16_t left = 0;
  std::int16_t top = 0;
  std::int16_t right = 0;
  std::int16_t bottom = 0;
  std::uint16_t unitsPerInch = 0;

  static ALDHeader read(Utils::DataView& view, std::uint64_t offset);
};

// The 18-byte Windows metafile header behind the placeable header.
struct WMFHeader {
  static constexpr std::uint32_t size = 18;
  std::uint32_t sizeInWords = 0;  // of the metafile, without the placeable header

  static WMFHeader read(Utils::DataView& view, std::uint64_t offset);
};

}  // namespace FileInf
