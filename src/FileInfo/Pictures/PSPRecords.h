#pragma once

#include "BlockIO/DataView.h"

#include <cstdint>

// The records of a PaintShop Pro file as the parser reads them (little-endian).
namespace FileInf {

// 36 bytes at offset 0.
struct PSPHeader {
  static constexpr std::uint32_t size = 36;
  static constexpr std::uint32_t signatureSize = 32;
  std::uint8_t signature[signatureSize] = {};
  std::uint16_t majorVersion = 0;
  std::uint16_t minorVersion = 0;

  static PSPHeader read(Utils::DataView& view, std::uint64_t offset);
  // "Paint Shop Pro Image File", LF, 0x1A and five zero bytes.
  bool hasSignature() const;
};

// 14 bytes at the start of every block. The second length word doubles as the
// first word of the block's content.
struct PSPBlockHeader {
  static constexpr std::uint32_t size = 14;
  std::uint8_t tag[4] = {};  // "~BK" and a zero byte
  std::uint16_t type = 0;    // 0 image attributes, 1 creator data
  std::uint32_t length1 = 0;
  std::uint32_t length2 = 0;

  // 14 zero bytes (a header with a wrong tag) when the bytes are not there.
  static PSPBlockHeader readOrZero(Utils::DataView& view, std::uint64_t offset);
  bool hasTag() const;
};

// 38 bytes behind the block header of a type-0 block; all must be readable.
struct PSPImageAttributesChunk {
  static constexpr std::uint32_t size = 38;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bitDepth = 0;

  static PSPImageAttributesChunk read(Utils::DataView& view, std::uint64_t offset);
};

// The 10-byte head of one creator field; its data follows.
struct PSPCreatorKeywordChunk {
  static constexpr std::uint32_t size = 10;
  std::uint8_t tag[4] = {};  // "~FL" and a zero byte
  std::uint16_t keyword = 0;
  std::uint32_t dataLength = 0;

  static PSPCreatorKeywordChunk readOrZero(Utils::DataView& view, std::uint64_t offset);
  bool hasTag() const;
};

}  // namespace FileInf
