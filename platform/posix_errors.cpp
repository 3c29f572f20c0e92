#include "platform/posix_errors.h"

#include <cerrno>

namespace parmoden::platform {
namespace {

int extendedErrorCode(int errorCode) {
  switch (errorCode) {
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return os_error::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return os_error::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return os_error::kTooManyOpenFiles;
    case ENOMEM:
      return os_error::kInsufficientMemory;
    case EBADF:
      return os_error::kInvalidHandle;
    case ETXTBSY:
    case EBUSY:
      return os_error::kSharingViolation;
    default:
      return os_error::kOtherError;
  }
}

int deviceErrorCode(int errorCode, Transfer transfer) {
  switch (errorCode) {
    case EROFS:
      return device_error::kWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return device_error::kDriveNotReady;
    case EIO:
      return transfer == Transfer::Input ? device_error::kReadFault : device_error::kWriteFault;
    default:
      return OsResult::kNoDeviceError;
  }
}

}  // namespace

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

OsResult failureOf(int errorCode, Transfer transfer) {
  OsResult result = OsResult::refusal(extendedErrorCode(errorCode));
  result.deviceError = deviceErrorCode(errorCode, transfer);
  return result;
}

}  // namespace parmoden::platform
