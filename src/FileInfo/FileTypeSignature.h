#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Utils {
class DataView;
}

namespace FileInf {

class FileInformation;
class FileTypeHandler;

// Creates a handler over a file (the handler's static create); reads nothing.
using FileTypeHandlerCreate = FileTypeHandler* (*)(Utils::DataView& view, unsigned long long size,
                                                  FileInformation& info);

// Bytes expected at offset 0 of a file. Only the first length - 1 bytes are
// compared (see identifyFileType), so a pattern of length 0 or 1 matches every file.
struct FileTypePattern {
  std::uint32_t length = 0;  // 0 to 16
  std::uint8_t bytes[16] = {};
};

constexpr FileTypePattern filePattern(std::initializer_list<std::uint8_t> bytes) {
  FileTypePattern p;
  for (std::uint8_t b : bytes) {
    if (p.length == sizeof p.bytes) break;
    p.bytes[p.length++] = b;
  }
  return p;
}

// A pattern of text bytes, without the literal's terminating NUL: filePattern("GIF87a").
template <std::size_t N>
constexpr FileTypePattern filePattern(const char (&text)[N]) {
  FileTypePattern p;
  for (std::size_t i = 0; i + 1 < N && p.length < sizeof p.bytes; ++i)
    p.bytes[p.length++] = static_cast<std::uint8_t>(text[i]);
  return p;
}

// One handler's record: up to six patterns, used in order up to the first of
// length 0 (the first one is used even when empty: it then matches every file).
struct FileTypeSignature {
  FileTypePattern patterns[6];
  FileTypeHandlerCreate create = nullptr;
};

using FileTypeSignatures = std::vector<const FileTypeSignature*>;

// Appends the program's records in the order in which they are tried.
void registerFileTypeSignatures(FileTypeSignatures& registry);

// The program's registry, built by registerFileTypeSignatures on first use and
// read-only afterwards (safe from several threads).
const FileTypeSignatures& fileTypeSignatures();

}  // namespace FileInf
