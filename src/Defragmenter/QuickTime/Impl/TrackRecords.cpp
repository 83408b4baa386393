#include "Defragmenter/QuickTime/Impl/TrackRecords.h"

#include "Foundation/Log.h"

namespace ContentRecognition::QuickTime {

namespace {

template <typename E>
std::ostream& writeName(std::ostream& out, E value, const char* const* names, std::size_t count,
                        const char* enumeration) {
  const auto number = static_cast<unsigned>(value);
  if (number < count) return out << names[number];
  return out << "(" << enumeration << ") " << number;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, EMediaTrackHandler value) {
  static const char* const names[] = {"UNKNOWN", "Video", "Sound", "Hint", "Null", "Generic"};
  return writeName(out, value, names, std::size(names), "EMediaTrackHandler");
}

std::ostream& operator<<(std::ostream& out, EVideoFormat value) {
  static const char* const names[] = {"UNKNOWN", "AVC1", "JPEG", "HVC1", "HEV1", "AV01"};
  return writeName(out, value, names, std::size(names), "EVideoFormat");
}

std::ostream& operator<<(std::ostream& out, EAudioFormat value) {
  static const char* const names[] = {"UNKNOWN", "MP4A", "TWOS", "SOWT"};
  return writeName(out, value, names, std::size(names), "EAudioFormat");
}

void VideoSampleDescription::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "CompressorName", CompressorName);
  Log::logField(logger, "Format", Format);
  if (!Configuration.empty()) Log::logField(logger, "ConfigurationBytes", Configuration.size());
}

void AudioSampleDescription::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "ChannelCount", ChannelCount);
  Log::logField(logger, "SampleSize", SampleSize);
  Log::logField(logger, "SampleRate", SampleRate);
  Log::logField(logger, "Format", Format);
}

void SampleChunkMapEntry::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "SamplesPerChunk", SamplesPerChunk);
  Log::logField(logger, "SampleDescriptionIndex", SampleDescriptionIndex);
}

void SampleSizes::assign(std::vector<std::uint32_t>&& sizes) {
  FDynamicSize = std::move(sizes);
  FFixedSize = 0;
  FSampleCount = 0;
}

void SampleSizes::assign(std::uint32_t size, std::uint32_t count) {
  FDynamicSize.clear();
  FFixedSize = size;
  FSampleCount = count;
}

void SampleSizes::clear() { assign(0, 0); }

std::uint32_t SampleSizes::sizeOfSample(std::uint32_t index) const {
  return isFixed() ? FFixedSize : FDynamicSize.at(index);
}

void SampleSizes::log(Log::ObjectLogger& logger) const {
  if (isFixed()) Log::logField(logger, "FFixedSize", FFixedSize);
  else Log::logField(logger, "FDynamicSize", FDynamicSize);
}

}  // namespace ContentRecognition::QuickTime
