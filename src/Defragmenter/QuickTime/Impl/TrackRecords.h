#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace Log {
class ObjectLogger;
}

// The value records of one track's description: the kind of track, the
// coding formats of its sample descriptions, its sample-to-chunk runs and
// its sample sizes. Plain copyable values.
namespace ContentRecognition::QuickTime {

enum class EMediaTrackHandler : std::uint8_t { UNKNOWN = 0, Video = 1, Sound = 2, Hint = 3, Null = 4, Generic = 5 };
// HVC1 keeps its parameter sets in the description, HEV1 may carry them in
// the samples too; both are HEVC.
enum class EVideoFormat : std::uint8_t { UNKNOWN = 0, AVC1 = 1, JPEG = 2, HVC1 = 3, HEV1 = 4, AV01 = 5 };
enum class EAudioFormat : std::uint8_t { UNKNOWN = 0, MP4A = 1, TWOS = 2, SOWT = 3 };

// The names above; another value as "(EMediaTrackHandler) " and its number.
std::ostream& operator<<(std::ostream& out, EMediaTrackHandler value);
std::ostream& operator<<(std::ostream& out, EVideoFormat value);
std::ostream& operator<<(std::ostream& out, EAudioFormat value);

struct VideoSampleDescription {
  // The most of a decoder configuration kept: real ones are a few hundred
  // bytes; a longer one is dropped, and its frames checked without it.
  static constexpr std::size_t kMaxConfiguration = 64 * 1024;

  std::string CompressorName;
  EVideoFormat Format = EVideoFormat::UNKNOWN;
  // The payload of the entry's hvcC or av1C (after its 8-byte header), as
  // stored; empty for other formats, or when the entry has none.
  std::vector<std::uint8_t> Configuration;

  // "CompressorName", "Format", then "ConfigurationBytes" (its length) when
  // there is one.
  void log(Log::ObjectLogger& logger) const;
};

struct AudioSampleDescription {
  std::uint32_t ChannelCount = 0;
  std::uint32_t SampleSize = 0;
  // As stored: 16.16 fixed point (44100 Hz is 44100 << 16).
  std::uint32_t SampleRate = 0;
  EAudioFormat Format = EAudioFormat::UNKNOWN;

  // "ChannelCount", "SampleSize", "SampleRate", "Format".
  void log(Log::ObjectLogger& logger) const;
};

struct SampleChunkMapEntry {
  std::uint32_t SamplesPerChunk = 0;
  std::uint32_t SampleDescriptionIndex = 0;

  // "SamplesPerChunk", "SampleDescriptionIndex".
  void log(Log::ObjectLogger& logger) const;
};

// A track's sample sizes: one size per sample, or one fixed size for all of
// them. A fixed size keeps the sample count its table gave, so that the
// tables that place the samples cannot claim more samples than there are.
class SampleSizes {
 public:
  // Takes over the table; the count is its size.
  void assign(std::vector<std::uint32_t>&& sizes);
  // Every one of `count` samples has `size` bytes.
  void assign(std::uint32_t size, std::uint32_t count);
  void clear();

  // True when there is no table (a cleared record: fixed, size 0, no samples).
  bool isFixed() const { return FDynamicSize.empty(); }
  std::uint64_t sampleCount() const { return isFixed() ? FSampleCount : FDynamicSize.size(); }
  // The fixed size, else the index-th size (std::out_of_range past the table).
  std::uint32_t sizeOfSample(std::uint32_t index) const;

  // "FFixedSize" when fixed, else "FDynamicSize".
  void log(Log::ObjectLogger& logger) const;

 private:
  std::vector<std::uint32_t> FDynamicSize;
  std::uint32_t FFixedSize = 0;
  std::uint32_t FSampleCount = 0;
};

}  // namespace ContentRecognition::QuickTime
