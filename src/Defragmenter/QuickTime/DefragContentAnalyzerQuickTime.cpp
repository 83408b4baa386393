#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"

#include "BlockIO/DataAccessError.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Defragmenter/QuickTime/PatternSearch.h"
#include "Foundation/Log.h"

#include <cstring>
#include <exception>

namespace ContentRecognition::QuickTime {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

bool startsWith(const std::uint8_t* brand, const char* prefix) {
  return std::memcmp(brand, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

FileInf::EFileType DefragContentAnalyzerQuickTime::fileTypeOfBrand(const std::uint8_t* brand) {
  if (startsWith(brand, "mp4") || startsWith(brand, "isom") || startsWith(brand, "iso2") || startsWith(brand, "avc1"))
    return FileInf::ftMP4;
  if (startsWith(brand, "3gp")) return FileInf::ft3GP;
  if (startsWith(brand, "3g2")) return FileInf::ft3G2;
  // A Canon raw picture is a photo, not a movie: the plain scan types it so too.
  if (startsWith(brand, "crx")) return FileInf::ftCR3;
  return FileInf::ftMOV;
}

FileInf::EFileType DefragContentAnalyzerQuickTime::fileTypeOf(const LogicalFile& file) {
  const AtomPtr ftyp = file.findUniqueAtomOfType(qtType("ftyp"));
  // Only the major brand is read: the payload's length comes from the disk.
  if (!ftyp || ftyp->section().logicalLength() < 12) return FileInf::ftMOV;
  return fileTypeOfBrand(atp<std::uint8_t>(ftyp->section().sourceBegin() + 8, 4));
}

std::uint8_t DefragContentAnalyzerQuickTime::assembleFile() {
  FFileType = FileInf::ftMP4;
  const std::uint64_t absolute = absoluteOffset(0);
  LOG_INFO << std::hex << "Assembly begin: " << Label("AbsolutePos") << absolute;
  FilePtr file;
  try {
    file = buildFileHeadFromAtoms(0);
    if (!file) {
      LOG_INFO << std::hex << "Assembly end, failure: " << Label("AbsolutePos") << absolute;
      return 2;
    }
    bool assembled = true;
    if (file->hasMoovAndValidMdat()) {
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
    FFileType = fileTypeOf(*file);
    FLayout = file->layout();
    if (FLayout.isComplete()) {
      LOG_INFO << std::hex << "Assembly end, exact: " << Label("AbsolutePos") << absolute << kSpace << Label("File")
               << file;
      return 0;
    }
    LOG_INFO << std::hex << "Assembly end, ambiguous: " << Label("AbsolutePos") << absolute << kSpace
             << Label("File") << file;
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
