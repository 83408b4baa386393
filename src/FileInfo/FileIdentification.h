#pragma once

#include "FileInfo/FileInformation.h"
#include "FileInfo/FileTypeSignature.h"

#include <cstdint>
#include <memory>

namespace Utils {
class DataView;
class RandomAccessStream;
}  // namespace Utils

namespace FileInf {

// Decides a file's type from its first bytes and reads its metadata. Never
// null; type 0 (ftUnknown) when no handler accepted the file.
//
// The first 16 bytes of `view` are compared with each record's patterns in
// registry order: a pattern of n bytes matches when the file's first n - 1
// bytes equal the pattern's first n - 1 (its last byte is not compared). For
// the first matching pattern of a record, the record's handler is created over
// the view with `size` and a cleared record and asked to analyze; true ends the
// identification, false or an exception clears the record and moves on to the
// next record. A view that cannot deliver 16 bytes at offset 0 gets a cleared
// record without any handler being asked.
std::unique_ptr<FileInformation> identifyFileType(const FileTypeSignatures& registry, Utils::DataView& view,
                                                  std::uint64_t size);

// Identifies the stream's content through a 512-byte-block view and stores the
// stream's size as FileSize. The stream is read from, not closed. A stream that
// cannot tell its size is identified as empty (FileSize 0).
std::unique_ptr<FileInformation> getFileInformation(Utils::RandomAccessStream& stream);
// Identifies the caller's view and stores `size` as FileSize.
std::unique_ptr<FileInformation> getFileInformation(Utils::DataView& view, std::uint64_t size);
// Identifies a block of memory that stays the caller's.
std::unique_ptr<FileInformation> getFileInformation(const void* data, std::uint64_t size);

}  // namespace FileInf
