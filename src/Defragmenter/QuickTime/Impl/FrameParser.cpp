#include "Defragmenter/QuickTime/Impl/FrameParser.h"

#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Defragmenter/QuickTime/Impl/TrackInformation.h"
#include "Foundation/Log.h"

#include <utility>

namespace ContentRecognition::QuickTime {

FrameParser::~FrameParser() = default;

void FrameParser::attachTrack(std::shared_ptr<LogicalFile> file, std::uint64_t trackIndex,
                              std::uint64_t descriptionIndex) {
  FFile = std::move(file);
  FTrackIndex = trackIndex;
  FDescriptionIndex = descriptionIndex;
}

void FrameParser::log(Log::ObjectLogger& logger) const {
  // The address only: the file's dump would repeat the whole movie in every
  // line that names a parser.
  Log::logField(logger, "FFile", static_cast<const void*>(FFile.get()));
  Log::logField(logger, "FTrackIndex", FTrackIndex);
  Log::logField(logger, "FDescriptionIndex", FDescriptionIndex);
}

void VideoFrameParser::attachTrack(std::shared_ptr<LogicalFile> file, std::uint64_t trackIndex,
                                   std::uint64_t descriptionIndex) {
  FrameParser::attachTrack(std::move(file), trackIndex, descriptionIndex);
  const auto track = FFile->track(static_cast<std::size_t>(trackIndex));
  FDescription = track->videoSampleDescriptions().at(static_cast<std::uint32_t>(descriptionIndex));
}

void VideoFrameParser::log(Log::ObjectLogger& logger) const {
  FrameParser::log(logger);
  Log::logField(logger, "FDescription", FDescription);
}

void AudioFrameParser::attachTrack(std::shared_ptr<LogicalFile> file, std::uint64_t trackIndex,
                                   std::uint64_t descriptionIndex) {
  FrameParser::attachTrack(std::move(file), trackIndex, descriptionIndex);
  const auto track = FFile->track(static_cast<std::size_t>(trackIndex));
  FDescription = track->audioSampleDescriptions().at(static_cast<std::uint32_t>(descriptionIndex));
}

void AudioFrameParser::log(Log::ObjectLogger& logger) const {
  FrameParser::log(logger);
  Log::logField(logger, "FDescription", FDescription);
}

}  // namespace ContentRecognition::QuickTime
