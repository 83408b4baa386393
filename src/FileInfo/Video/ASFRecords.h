#pragma once

#include "FileInfo/Video/ASFGUID.h"

#include <cstdint>

namespace Utils {
class DataView;
}

// The ASF records the parser reads (all fields little-endian), each decoded
// from the view at an object's start. Every read throws Utils::DataAccessError
// when the record's bytes are not there; fields the parser has no use for are
// not kept.
namespace FileInf {

// The 24-byte head of every object.
struct ASFHeader {
  static constexpr std::uint32_t size = 24;
  ASFGUID guid;
  std::uint64_t objectSize = 0;

  static ASFHeader read(Utils::DataView& view, std::uint64_t offset);
};

// The Header Object's fixed part at file offset 0; its children follow.
struct ASFObject_Header {
  static constexpr std::uint32_t size = 30;
  ASFGUID guid;
  std::uint64_t objectSize = 0;

  static ASFObject_Header read(Utils::DataView& view, std::uint64_t offset);
};

struct ASFObject_File_Properties {
  static constexpr std::uint32_t size = 104;
  std::uint64_t creationDate = 0;  // 100 ns units since 1601-01-01
  std::uint64_t playDuration = 0;  // 100 ns units, the preroll included
  std::uint64_t preroll = 0;       // milliseconds
  std::uint32_t maximumBitrate = 0;

  static ASFObject_File_Properties read(Utils::DataView& view, std::uint64_t offset);
};

// The fixed part; the stream type's own data follows at typeSpecificOffset.
struct ASFObject_Stream_Properties {
  static constexpr std::uint32_t size = 78;
  static constexpr std::uint32_t typeSpecificOffset = 78;
  ASFGUID streamType;
  std::uint32_t streamNumber = 0;  // bits 0 to 6 of the flags

  static ASFObject_Stream_Properties read(Utils::DataView& view, std::uint64_t offset);
};

// A video stream's type-specific data (its bitmap header).
struct ASFMediaType_Video {
  static constexpr std::uint32_t size = 51;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bitsPerPixel = 0;
  std::uint32_t horizontalPPM = 0;
  std::uint32_t verticalPPM = 0;

  static ASFMediaType_Video read(Utils::DataView& view, std::uint64_t offset);
};

// An audio stream's type-specific data (its wave format).
struct ASFMediaType_Audio {
  static constexpr std::uint32_t size = 18;
  std::uint32_t channels = 0;
  std::uint32_t averageBytesPerSecond = 0;

  static ASFMediaType_Audio read(Utils::DataView& view, std::uint64_t offset);
};

// The fixed part; the texts follow at textsOffset in this order, each its
// length in bytes of UTF-16LE.
struct ASFObject_Content_Description {
  static constexpr std::uint32_t size = 34;
  static constexpr std::uint32_t textsOffset = 34;
  std::uint16_t titleLength = 0;
  std::uint16_t authorLength = 0;
  std::uint16_t copyrightLength = 0;
  std::uint16_t descriptionLength = 0;

  static ASFObject_Content_Description read(Utils::DataView& view, std::uint64_t offset);
};

// The fixed part; `count` records of recordSize bytes follow at recordsOffset.
struct ASFObject_Stream_BitRate_Properties {
  static constexpr std::uint32_t size = 26;
  static constexpr std::uint32_t recordsOffset = 26;
  std::uint16_t count = 0;

  static ASFObject_Stream_BitRate_Properties read(Utils::DataView& view, std::uint64_t offset);
};

struct ASFObject_Stream_BitRate_Properties_Record {
  static constexpr std::uint32_t size = 6;
  std::uint32_t streamNumber = 0;  // bits 0 to 6 of the flags
  std::uint32_t averageBitrate = 0;

  static ASFObject_Stream_BitRate_Properties_Record read(Utils::DataView& view, std::uint64_t offset);
};

}  // namespace FileInf
