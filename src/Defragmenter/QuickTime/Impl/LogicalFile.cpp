#include "Defragmenter/QuickTime/Impl/LogicalFile.h"

#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/FragmentRuns.h"
#include "Defragmenter/QuickTime/Impl/SampleCollection.h"
#include "Defragmenter/QuickTime/Impl/TrackInformation.h"
#include "Foundation/Log.h"

#include <map>
#include <utility>

namespace ContentRecognition::QuickTime {

namespace {
using Label = Log::ObjectLogLineLabel;
}  // namespace

LogicalFile::LogicalFile(Utils::DataView& view) : FView(&view) {}

LogicalFile::~LogicalFile() = default;

void LogicalFile::onChildAtomInserted(const std::shared_ptr<AtomInformation>&) { FLayoutValid = false; }

const FileLayout& LogicalFile::layout() const {
  if (!FLayoutValid) {
    FLayout.clear();
    for (const auto& atom : *this) FLayout.appendSection(atom->section());
    FLayoutValid = true;
  }
  return FLayout;
}

bool LogicalFile::hasValidMdat() const {
  static constexpr std::uint32_t mdat = qtType("mdat");
  return findChildAtom([](const AtomInformation& atom) {
           return atom.type() == mdat && atom.section().logicalLength() > 8;
         }, 0) != end();
}

bool LogicalFile::hasMoov() const { return findUniqueAtomOfType(qtType("moov")) != nullptr; }

bool LogicalFile::createTrackInformation() {
  const auto moov = findUniqueAtomOfType(qtType("moov"));
  if (!moov) {
    LOG_WARNING << std::hex << "No moov, cannot create track information";
    return false;
  }
  if (FVerboseDebug) LOG_TRACE << std::hex << "Creating track information";
  bool success = true;
  FTracks.clear();
  const std::uint32_t trak = qtType("trak");
  for (const auto& child : *moov) {
    if (child->type() != trak) continue;
    // A split moov's children lie in its own copy of its bytes.
    auto track = std::make_shared<TrackInformation>(child->source(), FVerboseDebug);
    if (!track->initFromTrakAtom(child)) {
      LOG_WARNING << std::hex << "Could not build track information from " << Label("TrackInfo") << track;
      success = false;
      continue;
    }
    FTracks.push_back(track);
  }
  return !FTracks.empty() || success;
}

bool LogicalFile::createSampleCollection() {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Collecting sample specifications";
  if (FTracks.empty() && !createTrackInformation()) {
    LOG_WARNING << std::hex << "Could not create track information";
    return false;
  }
  if (FTracks.empty()) {
    LOG_WARNING << std::hex << "No tracks found";
    return false;
  }
  FSamples = std::make_shared<SampleCollection>(FVerboseDebug);
  for (std::size_t index = 0; index < FTracks.size(); ++index) {
    const auto& track = FTracks[index];
    const SampleSizes& sizes = track->sampleSizes();
    if (sizes.isFixed() && sizes.sizeOfSample(0) <= 4) {
      if (FVerboseDebug)
        LOG_TRACE << std::hex << "Not collecting samples with size less or equal to 4: " << Label("Track") << track;
      FSamples->addUncollectedChunks(*track);
      continue;
    }
    // Track indexes are carried in 16 bits; one parse of a moov reads at
    // most 65536 atoms, and a track takes several.
    if (!FSamples->addTrack(track, static_cast<std::uint16_t>(index))) {
      LOG_WARNING << std::hex << "Could not add samples from " << Label("Track") << track;
      FSamples.reset();
      return false;
    }
  }
  return true;
}

bool LogicalFile::useFragmentSamples(const std::vector<FragmentSample>& samples) {
  FSamples.reset();
  if (FTracks.empty() && !createTrackInformation()) return false;
  // Track id to (track index, description index); a handful of tracks.
  std::map<std::uint32_t, std::pair<std::uint16_t, std::uint16_t>> tracks;
  for (std::size_t index = 0; index < FTracks.size() && index <= 0xFFFF; ++index) {
    const auto& track = *FTracks[index];
    std::uint32_t description = 0;
    if (!track.videoSampleDescriptions().empty())
      description = track.videoSampleDescriptions().begin()->first;
    else if (!track.audioSampleDescriptions().empty())
      description = track.audioSampleDescriptions().begin()->first;
    else
      continue;
    tracks.emplace(track.trackId(),
                   std::pair{static_cast<std::uint16_t>(index), static_cast<std::uint16_t>(description)});
  }
  auto collection = std::make_shared<SampleCollection>(FVerboseDebug);
  for (const FragmentSample& sample : samples) {
    const auto track = tracks.find(sample.TrackId);
    if (track == tracks.end()) continue;
    if (!collection->addSample(sample.Offset,
                               SampleCollection::SampleInformation{sample.Size, track->second.first,
                                                                   track->second.second}))
      return false;
  }
  if (collection->samples().empty()) return false;
  FSamples = std::move(collection);
  return true;
}

void LogicalFile::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "Layout", layout());
  Log::logField(logger, "FCandidateMdatPositionInSource", FCandidateMdatPositionInSource);
  Log::logField(logger, "FTracks", FTracks);
  Log::logField(logger, "FSamples", FSamples);
  AtomContainer::log(logger);
}

}  // namespace ContentRecognition::QuickTime
