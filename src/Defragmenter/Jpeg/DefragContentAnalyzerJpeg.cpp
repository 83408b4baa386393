#include "Defragmenter/Jpeg/DefragContentAnalyzerJpeg.h"

#include "BlockIO/DataAccessError.h"
#include "Defragmenter/Jpeg/Impl/JpegAssembler.h"
#include "Defragmenter/Jpeg/Impl/JpegFile.h"
#include "Foundation/Log.h"

#include <exception>

namespace ContentRecognition::Jpeg {

namespace {
using Label = Log::ObjectLogLineLabel;
}  // namespace

std::uint8_t DefragContentAnalyzerJpeg::assembleFile() {
  try {
    JpegAssembler assembler(*this, defragBlockSize());
    assembler.setMaxGapLength(maxGapLength());
    assembler.setVerboseDebug(verboseDebug());
    const std::shared_ptr<JpegFile> file = assembler.assembleFile(0);
    if (!file) return 2;
    FLayout = file->layout();
    if (verboseDebug()) LOG_TRACE << std::hex << "Returning assembled file. " << Label("File") << *file;
    return 0;
  } catch (const Utils::DataAccessError& error) {
    LOG_WARNING << "Exception during analysis " << error;
  } catch (const std::exception& error) {
    // An allocation that fails, or a lookup the checks should have ruled out:
    // this candidate is lost, the scan goes on.
    LOG_WARNING << "Exception during analysis " << error.what();
  }
  return 2;
}

}  // namespace ContentRecognition::Jpeg
