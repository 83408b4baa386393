#include "Foundation/ErrorCodes.h"

#include <cerrno>

namespace ErrorCodes {

const char* resultAsString(EResult result) {
  static const char* const names[resultCount] = {
      "resOK",
      "resNotImplemented",
      "resInternalError",
      "resCancelled",
      "resUnhandledOSError",
      "resAccessDenied",
      "resConnectionLost",
      "resProtocolError",
      "resTimeout",
      "resNotFound",
      "resOutOfBounds",
      "resIncompleteIO",
      "resIOError",
      "resSeekError",
      "resReadOnly",
      "resNotReady",
      "resUnalignedIO",
      "resInvalidParameter",
      "resBusy",
      "resInvalidConfiguration",
      "resDataViewError",
      "resActive",
      "resInactive",
      "resInvalidRequestType",
      "resUnsupportedLayout",
      "resNotMounted",
      "resLayoutValidationFailed",
      "resNotFormatted",
      "resCorruptedFileSystem",
      "resOutOfSpace",
      "resDirectoryNotFound",
      "resSharingViolation",
      "resLockFailed",
      "resNotSupported",
      "resEndOfFile",
      "resAlreadyExists",
      "resNotEmpty",
      "resNameTooLong",
      "resUnsupportedDevice",
      "resDestinationOnScannedDevice",
      "resSourceChanged",
  };
  const int index = static_cast<int>(result);
  if (index < 0 || index >= resultCount) return "<Unknown>";
  return names[index];
}

}  // namespace ErrorCodes

namespace Utils {

ErrorCodes::EResult mapOSError(int osError) {
  switch (osError) {
    case ENOENT: return ErrorCodes::resNotFound;
    case EINVAL: return ErrorCodes::resInvalidParameter;
    case ENOTTY: return ErrorCodes::resInvalidRequestType;
    default: return ErrorCodes::resUnhandledOSError;
  }
}

}  // namespace Utils
