#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// QuickTime movies and ISO media files (MOV, MP4, M4A, M4V, 3GP, 3G2, CR3 ...)
// found where an atom type stands at offset 4. The atom parser does all the
// work with every layout enabled, so a movie whose head atoms and media data
// lie apart (in either order) comes back as one file of two extents in
// logical order (for media data in front, the head found behind it comes
// first). One file at most; none when the parser refuses the candidate.
//
// A movie with media data but no movie atom in its walk (one the file system
// stored in pieces, its index in a later piece) is taken up to the end of its
// mdat, and only up to the first block start inside that where a whole movie
// begins: the scan does not look for this type again within the file, and a
// whole movie must not be lost to a broken one's claim.
class ContentRecognizerQuickTime final : public ContentRecognizer {
 public:
  explicit ContentRecognizerQuickTime(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition
