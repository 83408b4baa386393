#include "BlockIO/Extent.h"

#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <charconv>
#include <limits>
#include <ostream>

namespace Utils {

void Extent::assign(std::uint64_t begin, std::uint64_t end) {
  if (end <= begin) {
    clear();
    return;
  }
  FBegin = begin;
  FEnd = end;
}

void Extent::setBegin(std::uint64_t begin) { assign(begin, FEnd); }

void Extent::setEnd(std::uint64_t end) { assign(FBegin, end); }

void Extent::merge(const Extent& other) {
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  if (other.FBegin < FBegin) FBegin = other.FBegin;
  if (other.FEnd > FEnd) FEnd = other.FEnd;
}

namespace {

std::uint64_t movedBy(std::uint64_t position, std::int64_t delta) {
  const std::uint64_t bound = delta < 0 ? 0 : std::numeric_limits<std::uint64_t>::max();
  return Utils::checkedAdd<std::uint64_t>(position, delta).value_or(bound);
}

}  // namespace

void Extent::offset(std::int64_t delta) {
  if (empty()) return;
  assign(movedBy(FBegin, delta), movedBy(FEnd, delta));
}

bool Extent::canMerge(const Extent& other) const {
  return !empty() && !other.empty() && other.FBegin <= FEnd && other.FEnd >= FBegin;
}

bool Extent::intersects(const Extent& other) const {
  return !empty() && !other.empty() && other.FBegin < FEnd && FBegin < other.FEnd;
}

bool Extent::operator<(const Extent& other) const {
  if (FBegin != other.FBegin) return FBegin < other.FBegin;
  return size() < other.size();
}

void Extent::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FBegin", FBegin);
  Log::logField(logger, "FEnd", FEnd);
  Log::logField(logger, "Size", size());
}

namespace {

// The number alone: the caller writes the "0x" itself, so a stream with
// showbase set (the log dumper sets it) must not add a second one.
void writeNumber(std::ostream& stream, std::uint64_t value, bool hex) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value, hex ? 16 : 10);
  stream.write(text, result.ptr - text);
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, const Extent& extent) {
  const bool hex = (stream.flags() & std::ios_base::basefield) == std::ios_base::hex;
  const char* prefix = hex ? "0x" : "";
  stream << '[' << prefix;
  writeNumber(stream, extent.begin(), hex);
  stream << ',' << prefix;
  writeNumber(stream, extent.end(), hex);
  stream << ">(" << prefix;
  writeNumber(stream, extent.size(), hex);
  return stream << ')';
}

}  // namespace Utils
