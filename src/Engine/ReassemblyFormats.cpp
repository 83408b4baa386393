#include "Engine/ReassemblyFormats.h"

#include "Defragmenter/DefragManager.h"
#include "Defragmenter/Jpeg/DefragContentHandlerJpeg.h"

namespace VX {

ContentRecognition::DefragHandlerFactories defragHandlerFactories() {
  return {ContentRecognition::Jpeg::jpegHandlerFactory()};
}

ContentRecognition::ReassemblyFactory programReassemblyFactory() {
  return ContentRecognition::makeReassemblyFactory(defragHandlerFactories());
}

}  // namespace VX
