#pragma once

#include "Defragmenter/QuickTime/Impl/FrameParser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ContentRecognition::QuickTime {

// What an HEVC description's hvcC tells the frame check: the width of the
// units' length fields and the parameter sets (VPS, SPS, PPS) with the
// picture parameter set ids they define. Plain value.
struct HevcSetup {
  std::uint32_t LengthSize = 4;
  std::vector<std::vector<std::uint8_t>> ParameterSets;
  // Bit i set: picture parameter set i is defined (ids run 0 to 63).
  std::uint64_t PictureParameterSets = 0;
};

// The hvcC payload read as far as it holds together (a damaged or cut one
// keeps what came before the damage; none at all: length size 4, no sets).
HevcSetup readHevcSetup(const std::vector<std::uint8_t>& configuration);

// HEVC samples (hvc1, hev1): one picture's NAL units, each behind its
// length (1, 2 or 4 bytes as hvcC says). Accepted: units that tile the sample
// exactly; each header with the forbidden bit clear, a layer id of 0 or 1
// (stereo recordings carry their second view as layer 1), a temporal id
// plus one above 0 (exactly 1 for parameter sets and random-access
// pictures) and a type of a slice (0-9, 16-21) or of a parameter set,
// delimiter, SEI, end or filler (32-40). Before the first slice only
// parameter sets, a leading delimiter and prefix SEI; at least one slice,
// the first of each layer with first_slice_segment_in_pic_flag set and
// every later one with it clear (a set flag is the next picture); a slice's
// picture parameter set one that hvcC or the sample defines. Weight 4 per
// unit, 4 more per parameter set equal to one of hvcC's. Reads the view only.
class VideoFrameParserHevc : public VideoFrameParser {
 public:
  using VideoFrameParser::VideoFrameParser;

  void attachTrack(std::shared_ptr<LogicalFile> file, std::uint64_t trackIndex,
                   std::uint64_t descriptionIndex) override;
  bool examineFrame(const FrameInfo& frame, std::uint32_t* confirmedBytes) const override;
  bool judgesRebuiltFrames() const override { return true; }
  bool rebuiltFrameWellFormed(const std::uint8_t* bytes, std::size_t size) const override;

  const HevcSetup& setup() const { return FSetup; }

 private:
  HevcSetup FSetup;
};

// The checks of examineFrame over a sample held in memory, and every unit's
// payload free of sequences HEVC's emulation prevention rules out.
bool hevcUnitsWellFormed(const HevcSetup& setup, const std::uint8_t* bytes, std::size_t size);

}  // namespace ContentRecognition::QuickTime
