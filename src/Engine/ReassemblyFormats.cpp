#include "Engine/ReassemblyFormats.h"

#include "Defragmenter/DefragManager.h"
#include "Defragmenter/Jpeg/DefragContentHandlerJpeg.h"
#include "Defragmenter/QuickTime/DefragContentHandlerQuickTime.h"

namespace VX {

ContentRecognition::DefragHandlerFactories defragHandlerFactories() {
  return {ContentRecognition::QuickTime::quickTimeHandlerFactory(), ContentRecognition::Jpeg::jpegHandlerFactory()};
}

ContentRecognition::ReassemblyFactory programReassemblyFactory() {
  return ContentRecognition::makeReassemblyFactory(defragHandlerFactories());
}

}  // namespace VX
