#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"

#include "BlockIO/DataAccessError.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Defragmenter/QuickTime/PatternSearch.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace ContentRecognition::QuickTime {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

bool startsWith(const std::uint8_t* brand, const char* prefix) {
  return std::memcmp(brand, prefix, std::strlen(prefix)) == 0;
}

// The brands an ftyp names after its minor version that are looked at: a
// real file names a handful.
constexpr std::uint64_t kMaxCompatibleBrands = 32;

}  // namespace

FileInf::EFileType DefragContentAnalyzerQuickTime::fileTypeOfBrand(const std::uint8_t* brand) {
  if (startsWith(brand, "mp4") || startsWith(brand, "isom") || startsWith(brand, "iso2") || startsWith(brand, "avc1"))
    return FileInf::ftMP4;
  if (startsWith(brand, "3gp")) return FileInf::ft3GP;
  if (startsWith(brand, "3g2")) return FileInf::ft3G2;
  // A Canon raw picture is a photo, not a movie: the plain scan types it so too.
  if (startsWith(brand, "crx")) return FileInf::ftCR3;
  // HEIF pictures and picture sequences, as the plain scan types them.
  if (startsWith(brand, "avif") || startsWith(brand, "avis")) return FileInf::ftAVIF;
  for (const char* picture : {"heic", "heix", "hevc", "hevx", "mif1", "msf1"})
    if (startsWith(brand, picture)) return FileInf::ftHEIC;
  return FileInf::ftMOV;
}

FileInf::EFileType DefragContentAnalyzerQuickTime::fileTypeOf(const LogicalFile& file) {
  const AtomPtr ftyp = file.findUniqueAtomOfType(qtType("ftyp"));
  // Only the major brand is read: the payload's length comes from the disk.
  if (!ftyp || ftyp->section().logicalLength() < 12) return FileInf::ftMOV;
  return fileTypeOfBrand(atp<std::uint8_t>(ftyp->section().sourceBegin() + 8, 4));
}

bool DefragContentAnalyzerQuickTime::isStillPicture(const LogicalFile& file) {
  const AtomPtr ftyp = file.findUniqueAtomOfType(qtType("ftyp"));
  if (!ftyp || !file.containsAtomOfType(qtType("meta"))) return false;
  // An image file names "mif1" (or "mif2") among its brands, an image
  // sequence, whose frames a moov indexes, "msf1" too.
  const std::uint64_t begin = ftyp->section().sourceBegin();
  const std::uint64_t length = ftyp->section().logicalLength();
  if (length < 16) return false;
  // The major brand at 8, the minor version at 12, the compatible brands from 16.
  const std::uint64_t count = 1 + std::min((length - 16) / 4, kMaxCompatibleBrands);
  bool image = false;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* brand = atp<std::uint8_t>(begin + (i == 0 ? 8 : 12 + 4 * i), 4);
    if (startsWith(brand, "msf1")) return false;
    image = image || startsWith(brand, "mif1") || startsWith(brand, "mif2");
  }
  return image;
}

std::uint8_t DefragContentAnalyzerQuickTime::assembleFile() {
  FFileType = FileInf::ftMP4;
  FUnconfirmed = false;
  const std::uint64_t absolute = absoluteOffset(0);
  LOG_INFO << std::hex << "Assembly begin: " << Label("AbsolutePos") << absolute;
  FilePtr file;
  try {
    file = buildFileHeadFromAtoms(0);
    if (!file) {
      LOG_INFO << std::hex << "Assembly end, failure: " << Label("AbsolutePos") << absolute;
      return 2;
    }
    if (!file->hasMoov() && isStillPicture(*file)) {
      // A HEIF picture places its data with the meta atom's item locations
      // and has no index: searching the rest of the disk for one would only
      // find another file's.
      LOG_INFO << std::hex << "Assembly end, a picture without an index: " << Label("AbsolutePos") << absolute;
      return 2;
    }
    bool assembled = true;
    const AtomPtr last = file->back();
    const AtomPtr moov = file->findUniqueAtomOfType(qtType("moov"));
    const bool fragmented = moov && moov->containsAtomOfType(qtType("mvex")) && last;
    bool handled = false;
    if (fragmented && (last->type() == qtType("moof") ||
                       (last->type() == qtType("mdat") && file->containsAtomOfType(qtType("moof"))))) {
      // A fragmented movie whose head ended before its index (mfra): the
      // rest of its fragments may lie behind other files' clusters.
      assembled = assembleFragments(file);
      handled = true;
    } else if (fragmented && last->type() == qtType("moov") && !file->hasPotentialMdat()) {
      // Its first moof may lie across a gap; when none is found (the file
      // unchanged) the ways of movies are tried as before.
      handled = assembleFragments(file);
    }
    if (handled) {
      // Placed above.
    } else if (file->hasMoovAndValidMdat()) {
      // The head is the whole file.
    } else if (file->hasMoov() && file->hasPotentialMdat()) {
      assembled = assembleFileHaveMoovHaveMdatHeader(file);
    } else if (file->hasMoov()) {
      assembled = assembleFileHaveMoovMissMdat(file);
    } else if (file->hasPotentialMdat() && file->isEmpty()) {
      assembled = assembleFileReverseOrder(file);
    } else if (file->hasValidMdat()) {
      assembled = assembleFileMissMoovHaveMdat(file);
    } else if (file->hasPotentialMdat()) {
      assembled = assembleFileMissMoovHaveMdatHeader(file);
    } else {
      LOG_WARNING << std::hex << "Can't handle " << Label("AbsolutePos") << absolute << kSpace << Label("File")
                  << file;
      return 2;
    }
    if (!assembled) {
      LOG_INFO << std::hex << "Assembly end, failure: " << Label("AbsolutePos") << absolute;
      return 2;
    }
    // A moov whose gaps could lie elsewhere is a guess as well.
    if (const AtomPtr moov = file->findUniqueAtomOfType(qtType("moov")); moov && !moov->placementCertain())
      FUnconfirmed = true;
    FFileType = fileTypeOf(*file);
    FLayout = file->layout();
    if (FLayout.isComplete() && !FUnconfirmed) {
      LOG_INFO << std::hex << "Assembly end, exact: " << Label("AbsolutePos") << absolute << kSpace << Label("File")
               << file;
      return 0;
    }
    // An unconfirmed layout waits as an open one does: its bytes are not
    // announced as the movie's to the other files, and it is delivered by
    // the road of uncertain layouts.
    LOG_INFO << std::hex << (FUnconfirmed ? "Assembly end, unconfirmed: " : "Assembly end, ambiguous: ")
             << Label("AbsolutePos") << absolute << kSpace << Label("File") << file;
    return 1;
  } catch (const Utils::DataAccessError& error) {
    LOG_WARNING << std::hex << "Assembly end, exception: " << error << kSpace << Label("AbsolutePos") << absolute
                << kSpace << Label("File") << file;
  } catch (const std::exception& error) {
    // A damaged moov's tables (an index out of range, an allocation that
    // fails): this candidate is lost, the scan goes on.
    LOG_WARNING << std::hex << "Assembly end, exception: " << error.what() << kSpace << Label("AbsolutePos")
                << absolute << kSpace << Label("File") << file;
  }
  return 2;
}

std::uint64_t DefragContentAnalyzerQuickTime::findNextPattern(const std::vector<std::string>& patterns,
                                                              std::uint64_t begin, std::uint64_t end) {
  return QuickTime::findNextPattern(*this, patterns, begin, end);
}

}  // namespace ContentRecognition::QuickTime
