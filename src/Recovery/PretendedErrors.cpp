#include "Recovery/PretendedErrors.h"

#include "Foundation/Log.h"
#include "Foundation/Random.h"

namespace VXApp {

EPretendedError drawPretendedError(bool withOther) {
  const auto r = Utils::random64() % 100;
  if (r == 0) {
    LOGG_ERROR << "Faking out of space";
    return EPretendedError::OutOfSpace;
  }
  if (r == 1) {
    LOGG_ERROR << "Faking access denied";
    return EPretendedError::AccessDenied;
  }
  if (r == 2 && withOther) {
    LOGG_ERROR << "Faking other error";
    return EPretendedError::Other;
  }
  return EPretendedError::None;
}

}  // namespace VXApp
