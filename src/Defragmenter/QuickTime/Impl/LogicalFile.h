#pragma once

#include "Defragmenter/FileLayout.h"
#include "Defragmenter/QuickTime/Impl/AtomContainer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Utils {
class DataView;
}

namespace ContentRecognition::QuickTime {

class SampleCollection;
class TrackInformation;
struct FragmentSample;

// The QuickTime/MP4 file of one assembly attempt: its top-level atoms (the
// container's children, by place in the rebuilt file), the layout they make,
// a candidate mdat position, the tracks read from the moov and the samples
// of those tracks. Copies share atoms, tracks and samples. The view is
// borrowed from the analyzer. Scan thread only.
class LogicalFile : public AtomContainer {
 public:
  static constexpr std::uint64_t kNoPosition = ~std::uint64_t{0};

  explicit LogicalFile(Utils::DataView& view);
  LogicalFile(const LogicalFile&) = default;
  LogicalFile& operator=(const LogicalFile&) = default;
  ~LogicalFile() override;

  // One section per top-level atom in order; the cache is rebuilt after any
  // insertion (logging the file rebuilds it too).
  const FileLayout& layout() const;

  // A top-level mdat with more than its 8-byte header.
  bool hasValidMdat() const;
  // Exactly one top-level moov.
  bool hasMoov() const;
  bool hasMoovAndValidMdat() const { return hasValidMdat() && hasMoov(); }
  bool hasPotentialMdat() const { return FCandidateMdatPositionInSource != kNoPosition; }
  std::uint64_t potentialMdatPositionInSource() const { return FCandidateMdatPositionInSource; }
  // kNoPosition clears it.
  void setCandidateMdatPositionInSource(std::uint64_t position) { FCandidateMdatPositionInSource = position; }

  // (Re)builds the tracks from the trak children of the unique moov; a trak
  // that cannot be read is dropped with a warning. False without a unique
  // moov, or when every trak failed.
  [[nodiscard]] bool createTrackInformation();
  // Builds a new sample collection from the tracks (built first when there
  // are none). Tracks whose samples all have one size of at most 4 bytes
  // are skipped and keep their index. False, with no collection, when there
  // are no tracks or one cannot be added. Reads past the view throw
  // Utils::DataAccessError and a run from chunk 0 std::out_of_range.
  [[nodiscard]] bool createSampleCollection();
  // Replaces the sample collection with the samples of one movie fragment
  // (offsets in the file), each given the first sample description of its
  // track; samples of tracks the moov does not list are left out. False,
  // with no collection, without tracks or when none is kept.
  [[nodiscard]] bool useFragmentSamples(const std::vector<FragmentSample>& samples);
  bool hasSampleCollection() const { return FSamples != nullptr; }
  // Null when there is none.
  SampleCollection* samples() const { return FSamples.get(); }
  std::size_t trackCount() const { return FTracks.size(); }
  // std::out_of_range for an index not below trackCount.
  std::shared_ptr<TrackInformation> track(std::size_t index) const { return FTracks.at(index); }

  Utils::DataView& view() const { return *FView; }
  bool verboseDebug() const { return FVerboseDebug; }
  // The file's own flag; the container's stays as it is.
  void setVerboseDebug(bool verbose) override { FVerboseDebug = verbose; }

  // "Layout" (brought up to date), "FCandidateMdatPositionInSource",
  // "FTracks", "FSamples", then the children.
  void log(Log::ObjectLogger& logger) const override;

 protected:
  void onChildAtomInserted(const std::shared_ptr<AtomInformation>& atom) override;

 private:
  Utils::DataView* FView;
  mutable bool FLayoutValid = false;
  mutable FileLayout FLayout;
  std::uint64_t FCandidateMdatPositionInSource = kNoPosition;
  std::vector<std::shared_ptr<TrackInformation>> FTracks;
  std::shared_ptr<SampleCollection> FSamples;
  bool FVerboseDebug = false;
};

}  // namespace ContentRecognition::QuickTime
