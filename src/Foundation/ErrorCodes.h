#pragma once

// The program-wide result code. Operations that can fail answer one of these;
// the numbering is stable because results travel in events and log lines.
namespace ErrorCodes {

enum [[nodiscard]] EResult : int {
  resOK = 0,
  resNotImplemented,
  resInternalError,
  resCancelled,
  resUnhandledOSError,
  resAccessDenied,
  resConnectionLost,
  resProtocolError,
  resTimeout,
  resNotFound,
  resOutOfBounds,
  resIncompleteIO,
  resIOError,
  resSeekError,
  resReadOnly,
  resNotReady,
  resUnalignedIO,
  resInvalidParameter,
  resBusy,
  resInvalidConfiguration,
  resDataViewError,
  resActive,
  resInactive,
  resInvalidRequestType,
  resUnsupportedLayout,
  resNotMounted,
  resLayoutValidationFailed,
  resNotFormatted,
  resCorruptedFileSystem,
  resOutOfSpace,
  resDirectoryNotFound,
  resSharingViolation,
  resLockFailed,
  resNotSupported,
  resEndOfFile,
  resAlreadyExists,
  resNotEmpty,
  resNameTooLong,
  resUnsupportedDevice,
  resDestinationOnScannedDevice,
  // The scanned device is gone, or another one is in its place: nothing is
  // read from it until it is connected again.
  resSourceChanged,
};

inline constexpr int resultCount = 41;

// The enumerator's name ("resOK" ...), "<Unknown>" for any other value.
const char* resultAsString(EResult result);

}  // namespace ErrorCodes

namespace Utils {

// Maps an operating-system error number to a result: ENOENT → resNotFound,
// EINVAL → resInvalidParameter, ENOTTY → resInvalidRequestType, anything else
// (0 included) → resUnhandledOSError. Pure.
ErrorCodes::EResult mapOSError(int osError);

}  // namespace Utils
