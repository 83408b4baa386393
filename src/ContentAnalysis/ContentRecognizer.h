#pragma once

#include "BlockIO/DataView.h"
#include "BlockIO/ExtentList.h"
#include "FileInfo/FileTypes.h"
#include "Foundation/ErrorCodes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace ContentRecognition {

struct ContentTypeDefinition;
struct ScanMemo;

// Base of every recognizer: a short-lived object made for one content type at
// one candidate position. It sees the data through a view whose offset 0 is the
// candidate header (not owned; the scan keeps it valid while the recognizer is
// in use), runs its analysis at most once and keeps the files it found until
// the scan has taken them. Used by one thread at a time.
//
// Reads past the view throw Utils::DataAccessError out of doAnalyze and
// doRecognize; the scan catches it and counts it as "not this format" (files
// added before it stand). Any other exception drops the candidate with what
// it found, with a warning, and the scan goes on.
class ContentRecognizer {
 public:
  // Verified value of a file whose every byte the recognizer's measurement
  // stepped over (the default).
  static constexpr std::uint64_t verifiedAll = ~std::uint64_t{0};

  // One found file as a recognizer reports it.
  struct RecognizedFile {
    Utils::ExtentList Extents;  // relative to the view: 0 = the candidate position
    FileInf::EFileType FileType;
    std::string Name;  // proposed name, possibly empty
    // Bytes from the candidate position that the recognizer's walk of the
    // file's structure vouches for. Below the extents' end the size is only
    // claimed past it (a header's size field): the scan ends such a file at
    // the first file it finds from there on inside the claim.
    std::uint64_t Verified = verifiedAll;
  };

  using Options = std::map<std::string, std::string>;

  // The answer of the searches when the bytes do not occur.
  static constexpr std::uint64_t notFound = ~std::uint64_t{0};

  ContentRecognizer(Utils::DataView* view, const ContentTypeDefinition* definition);
  virtual ~ContentRecognizer();
  ContentRecognizer(const ContentRecognizer&) = delete;
  ContentRecognizer& operator=(const ContentRecognizer&) = delete;

  // FAnalyzed, FAnalyzeResult, FDefinition, FView.
  virtual void log(Log::ObjectLogger& logger) const;

  // Sets ok to doRecognize's answer; always resOK.
  ErrorCodes::EResult recognize(bool& ok);
  // Runs doAnalyze once and answers its result from then on. An exception out
  // of doAnalyze leaves the recognizer analyzed with the result resOK.
  ErrorCodes::EResult analyze();

  std::size_t fileCount() const { return FFiles.size(); }
  // Throws std::out_of_range for an index not below fileCount.
  const RecognizedFile& file(std::size_t index) const { return FFiles.at(index); }
  const ContentTypeDefinition* definition() const { return FDefinition; }
  void applyOptions(const Options& options) { FOptions = options; }

 protected:
  // Whether the data at the position is of this type. The base analyzes and
  // answers whether that found a file, whatever analyze answered.
  virtual bool doRecognize();
  // Finds the file(s) beginning at the position with addRecognizedFile. The
  // base answers resNotImplemented without reading anything.
  virtual ErrorCodes::EResult doAnalyze();

  // Adds the file [0, size); a size of 0 adds nothing.
  void addRecognizedFile(FileInf::EFileType fileType, std::uint64_t size, const std::string& name);
  // Adds a file with a copy of the extents, whatever they hold.
  void addRecognizedFile(FileInf::EFileType fileType, const Utils::ExtentList& extents,
                         const std::string& name);
  // Adds a file as another recognizer of the type reported it.
  void addRecognizedFile(const RecognizedFile& file) { FFiles.push_back(file); }
  // Adds the file [0, size) whose structure was walked over only its first
  // `verified` bytes; a size of 0 adds nothing.
  void addClaimedFile(FileInf::EFileType fileType, std::uint64_t size, std::uint64_t verified,
                      const std::string& name);

  // The T stored at offset, copied out (unaligned, no byte-order conversion).
  // Throws Utils::DataAccessError when the bytes are not in the view.
  template <typename T>
  T at(std::uint64_t offset) {
    return FView->at<T>(offset);
  }
  // Pointer to count consecutive T at offset, for byte-sized T (bytes,
  // characters, records of byte arrays): wider values are read with at<T>.
  // Throws Utils::DataAccessError when the bytes are not in the view.
  template <typename T>
  const T* at(std::uint64_t offset, std::uint32_t count) {
    return FView->atp<T>(offset, count);
  }
  const std::uint8_t* udatathrow(std::uint64_t offset, std::uint32_t length) const {
    return FView->datathrow(offset, length);
  }
  // First offset in [from, to) of the definition's search pattern number
  // `index`, or notFound. A number that names no pattern of the definition
  // (8 or above, or behind the list's end) is never found.
  std::uint64_t findSearchPattern(std::uint8_t index, std::uint64_t from, std::uint64_t to);
  // First offset in [from, to) of any byte string, or notFound.
  std::uint64_t find(const void* pattern, std::uint32_t length, std::uint64_t from, std::uint64_t to);
  std::uint64_t blockCount() const { return FView->blockCount(); }
  std::uint32_t blockSize() const { return FView->blockSize(); }

  const Options& options() const { return FOptions; }
  Utils::DataView* view() const { return FView; }
  // The memo of the scan that made this recognizer; null outside a scan.
  ScanMemo* scanMemo() const;

 private:
  Options FOptions;
  Utils::DataView* FView;
  std::vector<RecognizedFile> FFiles;
  bool FAnalyzed = false;
  ErrorCodes::EResult FAnalyzeResult = ErrorCodes::resOK;
  const ContentTypeDefinition* FDefinition;
};

}  // namespace ContentRecognition
