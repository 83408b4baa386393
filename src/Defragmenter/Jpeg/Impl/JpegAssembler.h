#pragma once

#include "Defragmenter/DefragBlockSize.h"

#include <cstdint>
#include <memory>

namespace Log {
class ObjectLogger;
}

namespace Utils {
class DataView;
}

namespace ContentRecognition::Jpeg {

class JpegByteStream;
class JpegContainer;
class JpegFile;

// Reads one JPEG file from its header, marker segment by marker segment, into
// a JpegFile: which class a marker gets, when an image ends, and whether an
// image that follows belongs to the same file. Made per analyzer call, used
// for one assembleFile; the view (offset 0 the header) is borrowed.
class JpegAssembler {
 public:
  // `unit`: the scan's reassembly unit, the step of every gap search.
  JpegAssembler(Utils::DataView& view, DefragBlockSize unit) : FView(view), FUnit(unit) {}

  // Rounded down to the reassembly unit; 0 searches no gap.
  void setMaxGapLength(std::uint64_t bytes);
  std::uint64_t maxGapLength() const { return FMaxGapLength; }
  void setVerboseDebug(bool verbose) { FVerboseDebug = verbose; }
  bool verboseDebug() const { return FVerboseDebug; }

  // The first image from start, and each further one that follows its EOI
  // directly at an offset off the 4096-byte grid; empty when not even the
  // first image could be read. Read errors of the view pass to the caller.
  std::shared_ptr<JpegFile> assembleFile(std::uint64_t start);
  // One image, SOI to EOI, starting at parentBegin of the rebuilt file.
  std::shared_ptr<JpegContainer> createContainer(JpegByteStream& stream, std::uint64_t parentBegin);
  // Reads, checks and appends the segment at the stream's position.
  [[nodiscard]] bool createSegmentInContainer(JpegByteStream& stream, JpegContainer& container);
  // The same; on failure the stream goes back to where the segment began.
  [[nodiscard]] bool tryCreateSegment(JpegByteStream& stream, JpegContainer& container);

  // No fields.
  void log(Log::ObjectLogger&) const {}

 private:
  Utils::DataView& FView;
  const DefragBlockSize FUnit;
  std::uint64_t FMaxGapLength = 0;
  bool FVerboseDebug = false;
};

}  // namespace ContentRecognition::Jpeg
