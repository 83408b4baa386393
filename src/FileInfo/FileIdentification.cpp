#include "FileInfo/FileIdentification.h"

#include "BlockIO/DataView.h"
#include "BlockIO/PointerRandomAccessStream.h"
#include "BlockIO/RandomAccessStreamDataView.h"
#include "FileInfo/FileTypeHandler.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace FileInf {

namespace {

constexpr std::uint32_t headLength = 16;
constexpr std::uint32_t streamBlockSize = 512;

// Only the first n - 1 bytes of an n-byte pattern decide: the pattern's last byte
// is never compared, so patterns of length 0 and 1 match every file.
bool patternMatches(const FileTypePattern& pattern, const std::uint8_t (&head)[headLength]) {
  const std::uint32_t n = std::min(pattern.length, headLength);
  if (n <= 1) return true;
  return std::memcmp(pattern.bytes, head, n - 1) == 0;
}

bool firstMatchingPattern(const FileTypeSignature& record, const std::uint8_t (&head)[headLength]) {
  for (std::size_t i = 0; i < std::size(record.patterns); ++i) {
    const FileTypePattern& pattern = record.patterns[i];
    if (i > 0 && pattern.length == 0) break;  // the list ends; the first pattern counts even when empty
    if (patternMatches(pattern, head)) return true;
  }
  return false;
}

// The handler's answer; a handler that throws has rejected the file. Any other
// exception than a failed read is a fault in the handler: it is logged, and the
// file is still only rejected, so one damaged file cannot end the program.
bool handlerAccepts(const FileTypeSignature& record, Utils::DataView& view, std::uint64_t size,
                    FileInformation& info) {
  if (record.create == nullptr) return false;
  std::unique_ptr<FileTypeHandler> handler(record.create(view, size, info));
  if (!handler) return false;
  try {
    return handler->analyze();
  } catch (const Utils::DataAccessError&) {
    return false;  // the file ends, or cannot be read, where the format needs bytes
  } catch (const std::exception& e) {
    LOGG_WARNING << "File type handler fault: " << e.what();
    return false;
  } catch (...) {
    LOGG_WARNING << "File type handler fault: unknown exception";
    return false;
  }
}

}  // namespace

std::unique_ptr<FileInformation> identifyFileType(const FileTypeSignatures& registry, Utils::DataView& view,
                                                  std::uint64_t size) {
  auto info = std::make_unique<FileInformation>();
  // A copy: handlers read the view and may move its window; every record is
  // compared with the same first bytes.
  std::uint8_t head[headLength];
  try {
    std::memcpy(head, view.datathrow(0, headLength), headLength);
  } catch (const Utils::DataAccessError&) {
    return info;
  }
  for (const FileTypeSignature* record : registry) {
    if (record == nullptr || !firstMatchingPattern(*record, head)) continue;
    info->clear();
    if (handlerAccepts(*record, view, size, *info)) return info;
    // A rejecting handler's values must not show: only the cleared type remains.
    info->clear();
  }
  info->clear();
  return info;
}

std::unique_ptr<FileInformation> getFileInformation(Utils::DataView& view, std::uint64_t size) {
  auto info = identifyFileType(fileTypeSignatures(), view, size);
  info->setFileSize(size);
  return info;
}

std::unique_ptr<FileInformation> getFileInformation(Utils::RandomAccessStream& stream) {
  std::unique_ptr<FileInformation> info;
  const std::int64_t size = stream.size();
  if (size < 0) {
    // A stream that cannot tell its size has no bytes we can trust a handler with.
    info = std::make_unique<FileInformation>();
  } else {
    Utils::RandomAccessStreamDataView view(stream, streamBlockSize, 0, 0);
    info = identifyFileType(fileTypeSignatures(), view, static_cast<std::uint64_t>(size));
  }
  const std::int64_t finalSize = stream.size();
  info->setFileSize(finalSize < 0 ? 0 : static_cast<std::uint64_t>(finalSize));
  return info;
}

std::unique_ptr<FileInformation> getFileInformation(const void* data, std::uint64_t size) {
  Utils::PointerRandomAccessStream stream(data, size);
  return getFileInformation(stream);
}

}  // namespace FileInf
