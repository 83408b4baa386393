#include "FileInfo/Documents/FileTypeRTF.h"

#include "FileInfo/FileInformation.h"

#include <algorithm>

namespace FileInf {

namespace {

constexpr std::uint64_t pieceSize = 512;

}  // namespace

FileTypeRTF::~FileTypeRTF() = default;

FileTypeHandler* FileTypeRTF::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeRTF(view, size, info);
}

bool FileTypeRTF::analyze() {
  const std::uint64_t end = byteSize();
  std::uint64_t position = 0;
  std::int64_t depth = 0;
  bool escaped = false;
  bool done = false;
  while (!done && position < end) {
    // The last piece may be short, so a view of the exact file measures a
    // document whose braces never close to its last byte.
    const std::uint32_t length = static_cast<std::uint32_t>(std::min(pieceSize, end - position));
    const std::uint8_t* piece = atpnothrow<std::uint8_t>(position, length);
    if (piece == nullptr) break;
    for (std::uint32_t i = 0; i < length && !done; ++i) {
      const std::uint8_t b = piece[i];
      if (b == '\\') {
        escaped = !escaped;
      } else if (b == '{' || b == '}') {
        if (!escaped) depth += b == '{' ? 1 : -1;
        escaped = false;
        if (b == '}' && depth == 0) {
          ++position;
          done = true;
          break;
        }
      } else {
        escaped = false;
        // Not 7-bit RTF text: the document ended before this byte.
        if (b >= 0x80) {
          done = true;
          break;
        }
      }
      ++position;
    }
  }
  FInfo.setEstimatedFileSize(position);
  FInfo.setFileType(ftRTF);
  return true;
}

}  // namespace FileInf
