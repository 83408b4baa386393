#pragma once

// Helpers for the type-handler tests: byte images built field by field, and
// one analyze run over an in-memory view with its outcome.

#include "FileInfo/FileInformation.h"
#include "FileInfo/FileTypeSignature.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace HandlerTestKit {

// A growing byte image; writes past the end extend it with zero bytes.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::size_t size, std::uint8_t fill = 0) : FBytes(size, fill) {}
  explicit Bytes(std::vector<std::uint8_t> bytes) : FBytes(std::move(bytes)) {}

  Bytes& u8(std::size_t at, std::uint8_t v);
  Bytes& le16(std::size_t at, std::uint16_t v);
  Bytes& le32(std::size_t at, std::uint32_t v);
  Bytes& be16(std::size_t at, std::uint16_t v);
  Bytes& be32(std::size_t at, std::uint32_t v);
  Bytes& text(std::size_t at, const std::string& s);  // the characters, no NUL
  Bytes& raw(std::size_t at, std::initializer_list<std::uint8_t> bytes);
  Bytes& resize(std::size_t size);

  std::size_t size() const { return FBytes.size(); }
  const std::vector<std::uint8_t>& vec() const { return FBytes; }
  operator const std::vector<std::uint8_t>&() const { return FBytes; }

 private:
  void ensure(std::size_t end);
  std::vector<std::uint8_t> FBytes;
};

// The bytes of a, then those of b (or the characters of s).
Bytes operator+(Bytes a, const Bytes& b);
Bytes operator+(Bytes a, const std::string& s);

enum class Outcome { accepted, rejected, dataAccessError };

struct Analysis {
  Outcome outcome = Outcome::rejected;
  FileInf::FileInformation info;
  bool accepted() const { return outcome == Outcome::accepted; }
};

// Runs create + analyze over a MemoryDataView of the bytes (block size 1 by
// default, so a read one byte past the end fails; identification's views have
// 512-byte blocks padded with zeros) with the byte count as the file size. A
// DataAccessError is reported as such; any other exception fails the test.
Analysis analyzeBytes(FileInf::FileTypeHandlerCreate create, const std::vector<std::uint8_t>& bytes,
                      std::uint32_t blockSize = 1);

// The element's display text, or "<absent>".
std::string shown(const FileInf::FileInformation& info, FileInf::EFileInfoElement element);

// Every present element as "Name=text", joined by "; ", in element order;
// the derived Category, DeviceName and Resolution are left out. One string
// shows both the values a handler set and that it set nothing else.
std::string present(const FileInf::FileInformation& info);

}  // namespace HandlerTestKit
