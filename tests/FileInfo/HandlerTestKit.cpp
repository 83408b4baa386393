#include "FileInfo/HandlerTestKit.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileTypeHandler.h"
#include "TestKit/ByteWriters.h"

#include <gtest/gtest.h>

#include <exception>

namespace HandlerTestKit {

void Bytes::ensure(std::size_t end) {
  if (FBytes.size() < end) FBytes.resize(end, 0);
}

Bytes& Bytes::u8(std::size_t at, std::uint8_t v) {
  ensure(at + 1);
  FBytes[at] = v;
  return *this;
}

Bytes& Bytes::le16(std::size_t at, std::uint16_t v) {
  TestKit::putLE16(FBytes, at, v);
  return *this;
}

Bytes& Bytes::le32(std::size_t at, std::uint32_t v) {
  TestKit::putLE32(FBytes, at, v);
  return *this;
}

Bytes& Bytes::be16(std::size_t at, std::uint16_t v) {
  TestKit::putBE16(FBytes, at, v);
  return *this;
}

Bytes& Bytes::be32(std::size_t at, std::uint32_t v) {
  TestKit::putBE32(FBytes, at, v);
  return *this;
}

Bytes& Bytes::text(std::size_t at, const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) u8(at + i, static_cast<std::uint8_t>(s[i]));
  return *this;
}

Bytes& Bytes::raw(std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) u8(at++, b);
  return *this;
}

Bytes& Bytes::resize(std::size_t size) {
  FBytes.resize(size, 0);
  return *this;
}

Bytes operator+(Bytes a, const Bytes& b) {
  std::vector<std::uint8_t> bytes = a.vec();
  bytes.insert(bytes.end(), b.vec().begin(), b.vec().end());
  return Bytes(std::move(bytes));
}

Bytes operator+(Bytes a, const std::string& s) {
  std::vector<std::uint8_t> bytes = a.vec();
  bytes.insert(bytes.end(), s.begin(), s.end());
  return Bytes(std::move(bytes));
}

Analysis analyzeBytes(FileInf::FileTypeHandlerCreate create, const std::vector<std::uint8_t>& bytes,
                      std::uint32_t blockSize) {
  Analysis result;
  result.info.clear();
  Utils::MemoryDataView view(bytes, blockSize);
  std::unique_ptr<FileInf::FileTypeHandler> handler(create(view, bytes.size(), result.info));
  try {
    result.outcome = handler->analyze() ? Outcome::accepted : Outcome::rejected;
  } catch (const Utils::DataAccessError&) {
    result.outcome = Outcome::dataAccessError;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "analyze threw " << e.what();
  } catch (...) {
    ADD_FAILURE() << "analyze threw something else";
  }
  return result;
}

std::string shown(const FileInf::FileInformation& info, FileInf::EFileInfoElement element) {
  return info.hasElement(element) ? info.elementValueText(element) : "<absent>";
}

std::string present(const FileInf::FileInformation& info) {
  std::string out;
  for (std::uint32_t e = 0; e < FileInf::fileInfoElementCount; ++e) {
    const auto element = static_cast<FileInf::EFileInfoElement>(e);
    if (element == FileInf::fieCategory || element == FileInf::fieDeviceName || element == FileInf::fieResolution)
      continue;
    if (!info.hasElement(element)) continue;
    if (!out.empty()) out += "; ";
    out += FileInf::FileInformation::elementName(element);
    out += "=";
    out += info.elementValueText(element);
  }
  return out;
}

}  // namespace HandlerTestKit
