#pragma once

#include "FileInfo/FileTypes.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace TestKit {

// A file as the content scan delivers it, in plain values that tests compare:
// the content type's name, the file type and the extents as absolute
// [begin, end) offsets of the scanned view, in file order.
struct FoundFile {
  std::string contentType;
  FileInf::EFileType fileType = FileInf::ftNotSet;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;

  std::uint64_t size() const {
    std::uint64_t total = 0;
    for (const auto& [begin, end] : extents) total += end - begin;
    return total;
  }
  // The first extent's start; 0 without extents.
  std::uint64_t begin() const { return extents.empty() ? 0 : extents.front().first; }
  bool operator==(const FoundFile&) const = default;
};

// {'Exif JPEG' ftExifJPEG [1024,3721)}
inline void PrintTo(const FoundFile& file, std::ostream* out) {
  *out << "{'" << file.contentType << "' " << FileInf::fileTypeName(file.fileType);
  for (const auto& [begin, end] : file.extents) *out << " [" << begin << "," << end << ")";
  *out << "}";
}

}  // namespace TestKit
