#pragma once

// The producer behind one file of a virtual disc: the recording service asks
// it for the file's size and bytes while the disc is written, and only then
// is the source file opened and read.

#include "discrec/DiscRecPlatform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Files {
class File;
}
namespace Log {
class ObjectLogger;
}

namespace DiscRec {

class FileStream {
public:
  // Statuses answered to the recording service.
  static constexpr std::int32_t statusOK = 0;
  static constexpr std::int32_t statusIOError = -36;        // seek or read failed, file shorter than measured
  static constexpr std::int32_t statusUnsupported = -1426;  // a message this stream does not know
  static constexpr std::int32_t statusNotFound = -1427;     // the source file cannot be opened

  explicit FileStream(const std::string& path);
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // The source file's size in bytes; 0 for an empty file or one that cannot
  // be opened (neither is remembered, so both are measured again).
  std::uint64_t size();
  // The same, telling a file that cannot be measured from an empty one.
  [[nodiscard]] bool measure(std::uint64_t& size);
  std::int32_t fileProc(const FileRef& file, std::uint32_t message, void* parameters);
  // The plain function handed to the recording service; `context` is the stream.
  static std::int32_t callback(void* context, const FileRef& file, std::uint32_t message, void* parameters);

  void log(Log::ObjectLogger& logger) const;

private:
  std::int32_t produce(ProductionInfo& info);

  std::unique_ptr<Files::File> FFile;
  std::uint64_t FFileSize = 0;
  std::string FFileName;
};

}  // namespace DiscRec
