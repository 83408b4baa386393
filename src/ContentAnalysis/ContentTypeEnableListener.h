#pragma once

namespace ContentRecognition {

class ContentTypeImpl;

// Told by a content type when its enabled flag changes, so the owner (the
// content analyzer) can rebuild its signature matching before the next scan
// position. Called on the scan's thread, also during a scan.
class ContentTypeEnableListener {
 public:
  virtual void contentTypeEnabledChanged(ContentTypeImpl* type, bool enabled) = 0;

 protected:
  ~ContentTypeEnableListener() = default;
};

}  // namespace ContentRecognition
