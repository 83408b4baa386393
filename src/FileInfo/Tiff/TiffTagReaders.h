#pragma once

#include <cstdint>
#include <string>

namespace Utils {
class DataView;
}

namespace FileInf {

class TiffIFD;
class TiffTag;

// Element size of a TIFF data type; the IFD type (13) counts `sizeOfIFD`
// bytes, unknown types one byte.
std::uint32_t tiffDataTypeSize(std::uint16_t dataType, std::uint32_t sizeOfIFD);

// The text of a tag of a one-byte type: at most maxLength bytes, cut at the
// first NUL. False (out unchanged) for a null tag, another element size or
// bytes that cannot be read. Never throws.
[[nodiscard]] bool readTagString(const TiffTag* tag, Utils::DataView& view, std::uint32_t maxLength, std::string& out);

// The first numerator and denominator of a RATIONAL or SRATIONAL tag. False for
// a null tag, another type or missing bytes; a count-0 tag throws
// Utils::DataAccessError.
[[nodiscard]] bool readTagRational(const TiffTag* tag, Utils::DataView& view, std::uint32_t& numerator,
                     std::uint32_t& denominator);

// The first element of a BYTE, SBYTE, SHORT, SSHORT, LONG or SLONG tag, not
// sign-extended. False for a null tag, another type or missing bytes; a
// count-0 tag throws Utils::DataAccessError.
[[nodiscard]] bool readTagUInt(const TiffTag* tag, Utils::DataView& view, std::uint32_t& out);

// The number of the tag an IFD hangs under, directly or as the first IFD of a
// structure nested under the tag; 0 for the outermost structure's chain.
std::uint16_t parentTagNumber(const TiffIFD& ifd);

}  // namespace FileInf
