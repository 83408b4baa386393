#include "Configuration/OEM/FileRecords.h"

#include "Foundation/RandomAccessStream.h"

#include <algorithm>
#include <cstring>

namespace OEM::FileRecords {

namespace {

// Bytes still to come, or -1 when the stream cannot tell.
std::int64_t remaining(Utils::RandomAccessStream& stream) {
  const std::int64_t size = stream.size();
  const std::int64_t position = stream.position();
  if (size < 0 || position < 0) return -1;
  return size > position ? size - position : 0;
}

bool readExact(Utils::RandomAccessStream& stream, void* buffer, std::uint32_t length) {
  return length == 0 || stream.read(buffer, length) == length;
}

std::string cutAtZero(std::string text) {
  const std::size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

}  // namespace

bool canHold(Utils::RandomAccessStream& stream, std::uint64_t count, std::uint64_t minimum) {
  const std::int64_t left = remaining(stream);
  if (left < 0) return true;
  return minimum == 0 || count <= static_cast<std::uint64_t>(left) / minimum;
}

bool readTag(Utils::RandomAccessStream& stream, const char* tag) {
  const std::size_t length = std::strlen(tag);
  char buffer[8];
  return readExact(stream, buffer, static_cast<std::uint32_t>(length)) && std::memcmp(buffer, tag, length) == 0;
}

bool readU8(Utils::RandomAccessStream& stream, std::uint8_t& value) { return readExact(stream, &value, 1); }

bool readU16(Utils::RandomAccessStream& stream, std::uint16_t& value) {
  std::uint8_t b[2];
  if (!readExact(stream, b, 2)) return false;
  value = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
  return true;
}

bool readU32(Utils::RandomAccessStream& stream, std::uint32_t& value) {
  std::uint8_t b[4];
  if (!readExact(stream, b, 4)) return false;
  value = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
  return true;
}

bool readU64(Utils::RandomAccessStream& stream, std::uint64_t& value) {
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  if (!readU32(stream, high) || !readU32(stream, low)) return false;
  value = std::uint64_t{high} << 32 | low;
  return true;
}

bool readBytes(Utils::RandomAccessStream& stream, std::uint64_t length, std::string& out) {
  out.clear();
  const std::int64_t left = remaining(stream);
  if (left >= 0 && length > static_cast<std::uint64_t>(left)) return false;
  // In steps, so that a stream that cannot tell its size still gets no
  // allocation larger than what it really delivered.
  constexpr std::uint64_t step = 1 << 16;
  while (out.size() < length) {
    const std::uint64_t chunk = std::min<std::uint64_t>(step, length - out.size());
    const std::size_t at = out.size();
    out.resize(at + chunk);
    if (!readExact(stream, out.data() + at, static_cast<std::uint32_t>(chunk))) {
      out.clear();
      return false;
    }
  }
  return true;
}

bool readText(Utils::RandomAccessStream& stream, std::string& out) {
  std::uint16_t length = 0;
  if (!readU16(stream, length) || !readBytes(stream, length, out)) return false;
  out = cutAtZero(std::move(out));
  return true;
}

bool readNameField(Utils::RandomAccessStream& stream, std::string& name, std::string& type) {
  std::uint16_t length = 0;
  std::string field;
  if (!readU16(stream, length) || !readBytes(stream, length, field)) return false;
  field = cutAtZero(std::move(field));
  const std::size_t bar = field.find('|');
  if (bar == std::string::npos) {
    name = field;
    type.clear();
  } else {
    name = field.substr(0, bar);
    type = field.substr(bar + 1);
  }
  return true;
}

bool writeBytes(Utils::RandomAccessStream& stream, const void* data, std::uint64_t length) {
  const auto* bytes = static_cast<const char*>(data);
  while (length > 0) {
    const auto chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, 1u << 30));
    if (stream.write(bytes, chunk) != chunk) return false;
    bytes += chunk;
    length -= chunk;
  }
  return true;
}

bool writeTag(Utils::RandomAccessStream& stream, const char* tag) { return writeBytes(stream, tag, std::strlen(tag)); }

bool writeU8(Utils::RandomAccessStream& stream, std::uint8_t value) { return writeBytes(stream, &value, 1); }

bool writeU16(Utils::RandomAccessStream& stream, std::uint16_t value) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  return writeBytes(stream, b, 2);
}

bool writeU32(Utils::RandomAccessStream& stream, std::uint32_t value) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                             static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  return writeBytes(stream, b, 4);
}

bool writeU64(Utils::RandomAccessStream& stream, std::uint64_t value) {
  return writeU32(stream, static_cast<std::uint32_t>(value >> 32)) && writeU32(stream, static_cast<std::uint32_t>(value));
}

// Lengths are stored as their low 16 bits: callers keep within the format.
bool writeText(Utils::RandomAccessStream& stream, const std::string& text) {
  return writeU16(stream, static_cast<std::uint16_t>(text.size())) && writeBytes(stream, text.data(), text.size());
}

bool writeNameField(Utils::RandomAccessStream& stream, const std::string& name, const std::string& type) {
  return writeText(stream, type.empty() ? name : name + "|" + type);
}

}  // namespace OEM::FileRecords
