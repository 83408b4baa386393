#pragma once

#include <cstdint>
#include <string>

namespace Utils {
class RandomAccessStream;
}

// Reading and writing the primitive fields of the OEM file: big-endian
// numbers, fixed tags, counted texts. Every read that moves fewer bytes than
// asked fails; a length beyond what the stream still holds fails before
// anything is allocated.
namespace OEM::FileRecords {

[[nodiscard]] bool readTag(Utils::RandomAccessStream& stream, const char* tag);
[[nodiscard]] bool readU8(Utils::RandomAccessStream& stream, std::uint8_t& value);
[[nodiscard]] bool readU16(Utils::RandomAccessStream& stream, std::uint16_t& value);
[[nodiscard]] bool readU32(Utils::RandomAccessStream& stream, std::uint32_t& value);
[[nodiscard]] bool readU64(Utils::RandomAccessStream& stream, std::uint64_t& value);
// `length` bytes into `out`.
[[nodiscard]] bool readBytes(Utils::RandomAccessStream& stream, std::uint64_t length, std::string& out);
// A 16-bit length and that many bytes, cut at the first zero byte.
[[nodiscard]] bool readText(Utils::RandomAccessStream& stream, std::string& out);
// `length` bytes of a name field, cut at the first zero byte and split at the
// first "|" into name and type text.
[[nodiscard]] bool readNameField(Utils::RandomAccessStream& stream, std::string& name, std::string& type);
// Whether `count` records of at least `minimum` bytes each can still follow.
bool canHold(Utils::RandomAccessStream& stream, std::uint64_t count, std::uint64_t minimum);

[[nodiscard]] bool writeBytes(Utils::RandomAccessStream& stream, const void* data, std::uint64_t length);
[[nodiscard]] bool writeTag(Utils::RandomAccessStream& stream, const char* tag);
[[nodiscard]] bool writeU8(Utils::RandomAccessStream& stream, std::uint8_t value);
[[nodiscard]] bool writeU16(Utils::RandomAccessStream& stream, std::uint16_t value);
[[nodiscard]] bool writeU32(Utils::RandomAccessStream& stream, std::uint32_t value);
[[nodiscard]] bool writeU64(Utils::RandomAccessStream& stream, std::uint64_t value);
[[nodiscard]] bool writeText(Utils::RandomAccessStream& stream, const std::string& text);
[[nodiscard]] bool writeNameField(Utils::RandomAccessStream& stream, const std::string& name, const std::string& type);

}  // namespace OEM::FileRecords
