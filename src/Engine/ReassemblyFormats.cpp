#include "Engine/ReassemblyFormats.h"

#include "Defragmenter/DefragManager.h"
#include "Defragmenter/Heif/DefragContentHandlerHeif.h"
#include "Defragmenter/Jpeg/DefragContentHandlerJpeg.h"
#include "Defragmenter/QuickTime/DefragContentHandlerQuickTime.h"

namespace VX {

ContentRecognition::DefragHandlerFactories defragHandlerFactories() {
  // HEIF after the movies: at an image ftyp the later entry is asked.
  return {ContentRecognition::QuickTime::quickTimeHandlerFactory(), ContentRecognition::Heif::heifHandlerFactory(),
          ContentRecognition::Jpeg::jpegHandlerFactory()};
}

ContentRecognition::ReassemblyFactory programReassemblyFactory() {
  return ContentRecognition::makeReassemblyFactory(defragHandlerFactories());
}

}  // namespace VX
