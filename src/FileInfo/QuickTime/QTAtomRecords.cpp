#include "FileInfo/QuickTime/QTAtomRecords.h"

#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"

#include <string>

namespace FileInf {

namespace {

QTAtom decodeAtom(const std::uint8_t* b) { return QTAtom{Utils::loadBE32(b), Utils::loadBE32(b + 4)}; }

std::uint64_t loadBE64(const std::uint8_t* b) {
  return std::uint64_t{Utils::loadBE32(b)} << 32 | Utils::loadBE32(b + 4);
}

std::string typeBytes(std::uint32_t type) {
  return std::string{static_cast<char>(type >> 24), static_cast<char>(type >> 16), static_cast<char>(type >> 8),
                     static_cast<char>(type)};
}

}  // namespace

QTAtom64 QTAtom64::read(Utils::DataView& view, std::uint64_t offset) {
  QTAtom64 h;
  h.atom = decodeAtom(view.datathrow(offset, QTAtom::size));
  if (h.atom.size32 == 1) h.size64 = loadBE64(view.datathrow(offset, size) + 8);
  return h;
}

std::optional<QTAtom64> QTAtom64::tryRead(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.data(offset, QTAtom::size);
  if (b == nullptr) return std::nullopt;
  QTAtom64 h;
  h.atom = decodeAtom(b);
  if (h.atom.size32 == 1) {
    b = view.data(offset, size);
    if (b == nullptr) return std::nullopt;
    h.size64 = loadBE64(b + 8);
  }
  return h;
}

void log(Log::ObjectLogger& logger, const QTAtom& atom) {
  Log::logField(logger, "ID", typeBytes(atom.type));
  Log::logField(logger, "Size32", atom.size32);
}

void log(Log::ObjectLogger& logger, const QTAtom64& atom) {
  log(logger, atom.atom);
  if (atom.atom.size32 == 1) Log::logField(logger, "Size64", atom.size64);
}

}  // namespace FileInf
