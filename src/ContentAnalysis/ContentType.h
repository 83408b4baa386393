#pragma once

#include "FileInfo/FileTypes.h"

#include <cstdint>

namespace ContentRecognition {

// The run-time face of one content type inside a content analyzer, as the
// analyzer's caller sees it: it lists the type's file types and switches the
// type on or off before (or during) a scan. Owned by the analyzer; used from
// the scan's thread only.
class ContentType {
 public:
  virtual ~ContentType() = default;

  // The definition's Name (NUL-terminated, at most 47 characters).
  virtual const char* name() const = 0;
  virtual unsigned fileTypeCount() const = 0;
  // 0 for an index not below fileTypeCount.
  virtual FileInf::EFileType fileType(unsigned index) const = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool isEnabled() const = 0;
  virtual std::uint64_t maxAllowedSize() const = 0;
  virtual std::uint64_t minAllowedSize() const = 0;
  // Lower values are tried first.
  virtual std::uint8_t priority() const = 0;
  virtual bool hasOption(const char* key) const = 0;
  // False when the key is absent or the buffer cannot hold even the
  // terminating NUL (size 0); otherwise copies at most size - 1 characters of
  // the value, always NUL-terminated, and answers true.
  virtual bool option(const char* key, char* buffer, std::uint32_t size) const = 0;
  // False when the key is absent (no option is added); else replaces the value.
  [[nodiscard]] virtual bool setOption(const char* key, const char* value) = 0;
};

}  // namespace ContentRecognition
