#include "Image/ImageParseResult.h"

namespace Image {

std::ostream& operator<<(std::ostream& out, EImageParseResult result) {
  switch (result) {
    case iprSuccess: return out << "Success";
    case iprUnsupported: return out << "Unsupported";
    case iprFailed: return out << "Failed";
    case iprCanceled: return out << "Canceled";
  }
  return out << "(EImageParseResult) " << static_cast<int>(result);
}

}  // namespace Image
