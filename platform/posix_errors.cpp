// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/posix_errors.h"

#include <sys/stat.h>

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
    case EWOULDBLOCK:
      return os_error::kSharingViolation;
    case ENOLCK:
      return os_error::kLockViolation;
    case EEXIST:
      return os_error::kFileExists;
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
      return device_error::kNone;
  }
}

bool directoryExists(const std::string& directory) {
  struct stat info {};
  return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

OsOutcome outcomeOfErrno(int errorCode, Transfer transfer, SystemCall call) {
  OsOutcome outcome;
  outcome.failed = true;
  outcome.osError = static_cast<std::uint8_t>(extendedErrorCode(errorCode));
  outcome.deviceError = static_cast<std::int8_t>(deviceErrorCode(errorCode, transfer));
  outcome.cause = SystemCause{call, static_cast<std::int16_t>(errorCode)};
  return outcome;
}

bool meansDiskFull(int errorCode) {
  return errorCode == ENOSPC || errorCode == EFBIG || errorCode == EDQUOT;
}

int notFoundCode(const std::string& path) {
  // A bare name lies in the current directory, which the refused open has just searched.
  if (path.find('/') == std::string::npos) return os_error::kFileNotFound;
  return directoryExists(directoryOf(path)) ? os_error::kFileNotFound : os_error::kPathNotFound;
}

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace parmoden::platform
