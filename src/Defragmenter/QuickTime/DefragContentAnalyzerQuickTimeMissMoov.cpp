// The strategies for a head without a moov: the moov is searched behind the
// media data and taken, with the atoms after it, as the file's tail.

#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Foundation/Log.h"

namespace ContentRecognition::QuickTime {

namespace {
using Label = Log::ObjectLogLineLabel;
}  // namespace

bool DefragContentAnalyzerQuickTime::assembleFileMissMoovHaveMdat(FilePtr file) {
  // A whole mdat and no moov: searched like a broken one, from its candidate
  // position when the head recorded one.
  LOG_WARNING << std::hex << "FIXME: " << Label("File") << file;
  if (!file->hasPotentialMdat()) return false;
  return assembleFileMissMoovHaveMdatHeader(file);
}

bool DefragContentAnalyzerQuickTime::assembleFileMissMoovHaveMdatHeader(FilePtr file) {
  return assembleAnchoredOnMdat(file, EAnchoredForm::Tail);
}

}  // namespace ContentRecognition::QuickTime
