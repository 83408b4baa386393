#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Files {
class File;
}

namespace VXApp {

// Where a large scan's found items put what they need only when asked (their
// packed information): a work file, made new in the work folder (never on
// the scanned device), written at its end, read back by offset, deleted with
// this object. Each block is flushed as it is written, so a full disk shows
// at once and the caller keeps that block in memory: nothing is lost.
// GUI thread only.
class ItemSpillFile {
 public:
  // The file open for reading and writing, empty.
  explicit ItemSpillFile(std::unique_ptr<Files::File> file);
  ~ItemSpillFile();
  ItemSpillFile(const ItemSpillFile&) = delete;
  ItemSpillFile& operator=(const ItemSpillFile&) = delete;

  const std::string& path() const;
  // The offset of the block as written; none when it could not be written
  // whole (the file is cut back to where it was, and stays usable).
  std::optional<std::uint64_t> append(std::span<const std::uint8_t> block);
  // A block as append wrote it, which begins with a varint of the length of
  // what follows; empty when it cannot be read. Never reads past what was
  // written.
  std::vector<std::uint8_t> readBlock(std::uint64_t offset);
  std::uint64_t size() const { return FEnd; }
  // The error of the last failed append or read (0 none).
  int lastError() const { return FLastError; }

 private:
  std::unique_ptr<Files::File> FFile;
  std::uint64_t FEnd = 0;
  int FLastError = 0;
};

}  // namespace VXApp
