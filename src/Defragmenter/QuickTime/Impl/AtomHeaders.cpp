#include "Defragmenter/QuickTime/Impl/AtomHeaders.h"

#include "BlockIO/DataView.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"

#include <string>

namespace ContentRecognition::QuickTime {

namespace {

std::uint32_t flags24(const std::array<std::uint8_t, 3>& bytes) {
  return std::uint32_t{bytes[0]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[2];
}

}  // namespace

std::uint32_t Atom32::size32() const { return Utils::loadBE32(FSize.data()); }

std::uint64_t Atom64::extendedSize() const {
  return std::uint64_t{Utils::loadBE32(FExtendedSize.data())} << 32 | Utils::loadBE32(FExtendedSize.data() + 4);
}

std::uint32_t AtomFullBox32::flags() const { return flags24(FFlags); }
std::uint32_t AtomFullBox64::flags() const { return flags24(FFlags); }

Atom64 readAtomHeader(Utils::DataView& view, std::uint64_t offset) {
  Atom64 header{};
  static_cast<Atom32&>(header) = view.at<Atom32>(offset);
  if (header.size32() == 1) header = view.at<Atom64>(offset);
  return header;
}

void log(Log::ObjectLogger& logger, const Atom32& atom) {
  Log::logField(logger, "Size32", atom.size32());
  Log::logField(logger, "ID", std::string(reinterpret_cast<const char*>(atom.typeBytes()), 4));
}

void log(Log::ObjectLogger& logger, const Atom64& atom) {
  log(logger, static_cast<const Atom32&>(atom));
  if (atom.size32() == 1) Log::logField(logger, "Size64", atom.extendedSize());
}

// The version and flags stay out of the dump, as for the plain headers.
void log(Log::ObjectLogger& logger, const AtomFullBox32& atom) { log(logger, static_cast<const Atom32&>(atom)); }
void log(Log::ObjectLogger& logger, const AtomFullBox64& atom) { log(logger, static_cast<const Atom64&>(atom)); }

}  // namespace ContentRecognition::QuickTime
