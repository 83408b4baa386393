#pragma once

// The size of the disc image that the recording service writes for a set of
// files (ISO 9660 level 3 and Joliet, no Rock Ridge), known before any image
// is built, so that files can be chosen for a disc without overfilling it.
// Never less than the real image: where the layout depends on things not
// known here (shortened or clashing ISO 9660 names, the order of records in
// a directory) the largest possible size is counted.

#include <cstdint>
#include <map>
#include <string>

namespace DiscRec {

class ImageSizeEstimate {
public:
  // 2048-byte sectors of the image before the first file's data: the system
  // area, the volume descriptors, both trees' path tables and directories.
  // The service never starts file data before sector 33.
  static constexpr std::uint64_t firstDataSector = 33;

  ImageSizeEstimate();

  // Sectors of the whole image, files included.
  std::uint64_t sectors() const;
  // Sectors of the image with one more file at the "/"-separated disc path
  // (folders created as needed); the estimate itself is unchanged.
  std::uint64_t sectorsWith(const std::string& discPath, std::uint64_t size) const;
  void addFile(const std::string& discPath, std::uint64_t size);

private:
  // One directory in one of the two trees: the bytes of its records and the
  // longest of them (a record never spans two sectors).
  struct Directory {
    std::uint64_t bytes = 0;
    std::uint64_t longest = 0;
    void add(std::uint64_t record, std::uint64_t count = 1);
    std::uint64_t sectors() const;
  };
  struct Folder {
    Directory iso, joliet;
  };
  struct Totals {
    std::uint64_t isoPathTable = 0;
    std::uint64_t jolietPathTable = 0;
    std::uint64_t directorySectors = 0;
    std::uint64_t fileSectors = 0;
    std::uint64_t sectors() const;
  };

  // The totals with the file added; `changed` receives every folder that
  // would be new or different.
  Totals with(const std::string& discPath, std::uint64_t size, std::map<std::string, Folder>& changed) const;
  static Folder emptyFolder();

  std::map<std::string, Folder> FFolders;  // by path, the root ""
  Totals FTotals;
};

}  // namespace DiscRec
