#pragma once

#include "Defragmenter/QuickTime/Impl/FrameInfo.h"
#include "Defragmenter/QuickTime/Impl/TrackRecords.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Log {
class ObjectLogger;
}

namespace Utils {
class DataView;
}

namespace ContentRecognition::QuickTime {

class LogicalFile;

// The check of one coding format: whether the bytes at a sample's supposed
// position look like a sample of that format. Created unattached by a
// factory, attached once to its track and description, then asked any
// number of times; examineFrame changes nothing and never throws. The view
// is borrowed and must outlive the parser; the logical file is shared.
// Scan thread only.
class FrameParser {
 public:
  static constexpr std::uint64_t kUnattached = ~std::uint64_t{0};

  explicit FrameParser(Utils::DataView& view) : FView(view) {}
  virtual ~FrameParser();
  FrameParser(const FrameParser&) = delete;
  FrameParser& operator=(const FrameParser&) = delete;

  // The video and audio bases also copy the description; an index that the
  // file does not hold throws std::out_of_range, the base fields set.
  virtual void attachTrack(std::shared_ptr<LogicalFile> file, std::uint64_t trackIndex,
                           std::uint64_t descriptionIndex);
  // True when the sample's bytes, read through the view from
  // frame.OffsetInSource, pass the check; bytes the view cannot supply fail
  // it. On true a non-null confirmedBytes holds the weight of the evidence;
  // on false its content is undefined.
  virtual bool examineFrame(const FrameInfo& frame, std::uint32_t* confirmedBytes) const = 0;
  // Whether rebuiltFrameWellFormed says anything: a format whose frames
  // hold bytes no encoder writes at every placement of a gap but the right one.
  virtual bool judgesRebuiltFrames() const { return false; }
  // A whole sample as a gap placement rebuilds it, in memory: false when it
  // holds what the format's encoders never write.
  virtual bool rebuiltFrameWellFormed(const std::uint8_t* /*bytes*/, std::size_t /*size*/) const { return true; }
  // Whether examineRebuiltFrame says anything: a format whose check walks
  // the whole sample (AV1's OBUs), which read in place would cross a gap.
  virtual bool examinesRebuiltFrames() const { return false; }
  // examineFrame's check of a whole sample as a layout rebuilds it, in memory.
  virtual bool examineRebuiltFrame(const std::uint8_t* /*bytes*/, std::size_t /*size*/) const { return true; }
  // "FFile" (the address it holds), "FTrackIndex", "FDescriptionIndex".
  virtual void log(Log::ObjectLogger& logger) const;

  const std::shared_ptr<LogicalFile>& file() const { return FFile; }
  std::uint64_t trackIndex() const { return FTrackIndex; }
  std::uint64_t descriptionIndex() const { return FDescriptionIndex; }

 protected:
  Utils::DataView& FView;
  std::shared_ptr<LogicalFile> FFile;
  std::uint64_t FTrackIndex = kUnattached;
  std::uint64_t FDescriptionIndex = kUnattached;
};

class VideoFrameParser : public FrameParser {
 public:
  using FrameParser::FrameParser;

  void attachTrack(std::shared_ptr<LogicalFile> file, std::uint64_t trackIndex,
                   std::uint64_t descriptionIndex) override;
  // The base's fields, then "FDescription".
  void log(Log::ObjectLogger& logger) const override;

  const VideoSampleDescription& description() const { return FDescription; }

 protected:
  VideoSampleDescription FDescription;
};

class AudioFrameParser : public FrameParser {
 public:
  using FrameParser::FrameParser;

  void attachTrack(std::shared_ptr<LogicalFile> file, std::uint64_t trackIndex,
                   std::uint64_t descriptionIndex) override;
  // The base's fields, then "FDescription".
  void log(Log::ObjectLogger& logger) const override;

  const AudioSampleDescription& description() const { return FDescription; }

 protected:
  AudioSampleDescription FDescription;
};

}  // namespace ContentRecognition::QuickTime
