#pragma once

#include "Defragmenter/QuickTime/Impl/FrameInfo.h"
#include "Defragmenter/QuickTime/Impl/SampleCollection.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace ContentRecognition {
class DefragContentAnalyzer;
class FileLayoutSection;
class FileLayoutSectionGap;
}  // namespace ContentRecognition

namespace ContentRecognition::QuickTime {

class FrameParser;
class LogicalFile;

// A cursor over a sample list in offset order that describes each sample
// where it would lie if the mdat that starts at `origin` of the logical
// file lay unbroken at `base` of the view, counting checkable samples per
// file, track and description. Copies are independent and walk the same
// list, which must outlive them and must not be empty.
class SampleMapIterationState {
 public:
  SampleMapIterationState(std::uint64_t origin, std::uint64_t base, const SampleCollection::SampleList& samples);

  bool isBegin() const { return FCurrent == FSamples->begin(); }
  bool isEnd() const { return FCurrent == FSamples->end(); }
  // Not at the end only.
  const SampleCollection::SampleInformation& sample() const { return FCurrent->second; }
  // The current record with OffsetInSource increased by shift; a shifted
  // record is overwritten by the next shifted call.
  const FrameInfo& frameInfo(std::uint64_t shift) const;
  // The indexes count the sample left behind; at the end it stays there.
  void next();
  // False at the first sample, where it stays; the indexes are those the
  // sample had when reached forwards.
  [[nodiscard]] bool prev();

 private:
  void fillInfo();

  std::uint64_t FOrigin;
  std::uint64_t FBase;
  const SampleCollection::SampleList* FSamples;
  SampleCollection::SampleList::const_iterator FCurrent;
  std::uint64_t FFileCount = 0;
  // Bounded by the file's tracks and descriptions, not by its samples.
  std::map<std::uint32_t, std::uint64_t> FTrackCounts;
  std::map<std::uint32_t, std::map<std::uint32_t, std::uint64_t>> FDescriptionCounts;
  FrameInfo FInfo;
  mutable FrameInfo FShifted;
};

// Decides with the frame parsers whether an mdat candidate holds the
// logical file's samples where its tables say, and rebuilds a fragmented
// mdat by searching the gaps of foreign data before the samples that fail.
// Reads through the reassembly analyzer's view, which it borrows; shares
// the file. One per mdat candidate, on the scan thread. A read outside the
// view is a failed sample, never an error.
class SampleAnalyzer {
 public:
  using Parsers = std::map<std::uint32_t, std::map<std::uint32_t, std::shared_ptr<FrameParser>>>;

  SampleAnalyzer(DefragContentAnalyzer& analyzer, std::shared_ptr<LogicalFile> file, bool verboseDebug);
  ~SampleAnalyzer();
  SampleAnalyzer(const SampleAnalyzer&) = delete;
  SampleAnalyzer& operator=(const SampleAnalyzer&) = delete;

  // Chooses a parser per (track, description) and keeps only the samples
  // they can check; ready when any sample is left. Throws what building the
  // sample collection throws (Utils::DataAccessError, std::out_of_range).
  void initialize();
  bool ready() const { return FReady; }

  // Walks the checkable samples as they would lie with the mdat that starts
  // at mdatLogicalPosition of the file unbroken at mdatSourcePosition of the
  // view. leading: the samples that passed before the first failure. The
  // walk stops once failures pass both 100 and a tenth of the passes.
  ESampleAnalyzerResult validateSamples(std::uint64_t mdatLogicalPosition, std::uint64_t mdatSize,
                                        std::uint64_t mdatSourcePosition, std::uint32_t& leading);

  // Adds to the mdat section (source begin, parent begin and logical length
  // set, no gaps) the gaps that explain every failing sample, its source
  // end and gap alignment. No gap is longer than the analyzer's maximum gap
  // length. False when a failing sample cannot be explained; gaps added so
  // far stay, for the caller to discard with the section.
  [[nodiscard]] bool defragmentMdat(FileLayoutSection& mdat);
  // After defragmentMdat: a gap longer than one placement step may lie
  // inside a frame whose bytes around it no check read (an AV1 frame, not
  // an H.264 or HEVC one, which is judged rebuilt). There the
  // foreign data may as well be two runs with the movie's own clusters
  // between them: the layout is a guess, never exact.
  bool unconfirmedGap() const { return FUnconfirmedGap; }

  // An mdat whose end the next fragment's moof gives (set before
  // defragmentMdat, bounded sections only): the foreign data's length is
  // known, so a layout by turns that places all of it in whole turns is a
  // guess with fewer than the eight turns an unbounded one needs.
  void setEndKnownByNextFragment(bool known) { FEndKnownByNextFragment = known; }

  const Parsers& parsers() const { return FParsers; }

  // A gap as a layout places it: foreign bytes [at, at + length) of the view.
  struct PlacedGap {
    std::uint64_t at;
    std::uint64_t length;
  };
  bool verboseDebug() const { return FVerboseDebug; }

  // "FFile".
  void log(Log::ObjectLogger& logger) const;

 private:
  FrameParser* parserOf(const SampleCollection::SampleInformation& sample) const;
  // defragmentMdat's search by the failing samples, one gap after another.
  // With `resumeAt`, the section's gaps so far are fixed and the search
  // starts at the first sample at or after that offset of the mdat.
  [[nodiscard]] bool searchMdatGaps(FileLayoutSection& mdat, std::uint64_t resumeAt = 0);
  // Advances `cursor` past the failing sample on success.
  [[nodiscard]] bool determineGap(SampleMapIterationState& cursor, const FileLayoutSection& section, std::uint64_t maxGap,
                    FileLayoutSectionGap& gap);
  // Drops from each end of every open gap's range the placements that
  // rebuild the H.264 or HEVC frame it splits with bytes no encoder writes.
  void narrowGapsByFrameBytes(FileLayoutSection& mdat);
  // Whether the gap of `length` bytes at `placement`, behind gaps of `shift`
  // bytes in all that end by previousGapEnd at the latest, leaves the frame
  // it may split well formed; true when it splits none that can be judged
  // (nor one the gap beginning at nextGap at the earliest may split too).
  // `budget`: frame bytes left to read.
  // Whether placement lies strictly inside a checkable sample of a quarter
  // `step` or more whose rebuilt bytes no check judges (not H.264, not HEVC), with
  // the mdat's samples behind `shift` bytes of earlier gaps.
  bool placementInsideSample(const FileLayoutSection& mdat, std::uint64_t shift, std::uint64_t placement,
                             std::uint64_t step) const;
  // Whether the gap of `length` bytes at `placement`, longer than a step and
  // inside an H.264 or HEVC frame, may as well be two gaps with the movie's
  // own steps between them: the frame so rebuilt is well formed too (its
  // check reads no more than the bytes' form, which another movie's data
  // also has). `budget`: frame bytes left to read.
  bool splitGapFitsFrame(const FileLayoutSection& mdat, std::uint64_t shift, std::uint64_t length,
                         std::uint64_t placement, std::uint64_t step, std::uint64_t& budget);
  // Whether a gap of the mdat's fixed layout longer than `step` may as well
  // be two shorter gaps with the movie's own steps between them: every
  // check that reads the bytes the split moves passes. `budget`: frame
  // bytes left to rebuild.
  bool longGapMayBeTwo(const FileLayoutSection& mdat, std::uint64_t step, std::uint64_t& budget) const;
  // Whether the samples that reach into [from, to) of the mdat pass their
  // checks with the mdat's bytes around `gaps`; a non-null failedAt
  // receives where the first failing sample lies in the view.
  bool splitLayoutPasses(const FileLayoutSection& mdat, const std::vector<PlacedGap>& gaps, std::uint64_t from,
                         std::uint64_t to, std::uint64_t& budget, std::uint64_t* failedAt = nullptr) const;
  // When the fixed layout keeps to turns (most gaps of one length, most
  // runs of own bytes between them of one length), takes each longer gap
  // that the split layout explains as well as a turn's gap at its place in
  // the rhythm, own bytes, and the rest: as two movies written by turns lie.
  // True when the layout changed; it is then a guess, never exact.
  bool followTurns(FileLayoutSection& mdat, std::uint64_t step);
  // The mdat as a movie written by turns with a companion lies: the
  // companion's runs and the movie's of one to three units each, from the
  // first unit boundary on, until either recording ends. Replaces the
  // section's gaps with the first such layout every sample check passes
  // and answers true; it is a guess, never exact.
  bool turnsLayout(FileLayoutSection& mdat);
  // A turn of `turn` bytes every `own` bytes of the movie from `first` on,
  // each turn possibly longer by whole units of a third file (where the
  // companion's writes crossed a used region), chosen by the frames that
  // end before the next turn; once the companion stops, the gap search
  // places the rest. `checks`: window checks left for the movie. Sets
  // `mdat` to the layout found.
  bool turnsThroughHoles(FileLayoutSection& mdat, std::uint64_t turn, std::uint64_t own, std::uint64_t first,
                         std::uint64_t& checks, std::uint64_t& budget);
  // Sets FUnconfirmedGap from the mdat's gaps as narrowed.
  void findUnconfirmedGaps(const FileLayoutSection& mdat);
  [[nodiscard]] bool placementFitsFrame(const FileLayoutSection& mdat, std::uint64_t shift, std::uint64_t length,
                          std::uint64_t placement, std::uint64_t previousGapEnd, std::uint64_t nextGap,
                          std::uint64_t& budget);
  // Where the foreign data left after the last sample (rest bytes) may
  // begin at the earliest; `cursor` is at the last sample.
  std::uint64_t finalGapEarliest(SampleMapIterationState cursor, const FileLayoutSection& mdat,
                                 std::uint64_t rest) const;
  // scoreBeforeRefusal, when given, receives the score of the samples
  // accepted before a refusal (only written when the answer is false).
  bool validateFollowingSamples(const SampleMapIterationState& cursor, std::uint64_t shift, std::uint32_t count,
                                std::uint32_t neededScore, std::uint32_t* scoreBeforeRefusal = nullptr) const;
  // The largest gap the section may hold; false, logged, when there is none.
  [[nodiscard]] bool maximumGap(const FileLayoutSection& mdat, std::uint64_t& maxGap);

  DefragContentAnalyzer* FView;
  std::shared_ptr<LogicalFile> FFile;
  Parsers FParsers;
  bool FReady = false;
  bool FUnconfirmedGap = false;
  bool FEndKnownByNextFragment = false;
  bool FVerboseDebug;
};

}  // namespace ContentRecognition::QuickTime
