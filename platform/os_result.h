#pragma once

#include <cstdint>

namespace parmoden::platform {

// Outcome of one operating-system call, in the terms of the DOS services the run was written for:
// a refusal carries an extended error code, and a device error met during the call is recorded
// beside the result instead of being put to the user.
struct OsResult {
  static constexpr int kNoDeviceError = -1;

  bool failed = false;
  int osError = 0;
  int deviceError = kNoDeviceError;
  std::uint64_t value = 0;  // handle, byte count or file position, as the call gives

  static OsResult success(std::uint64_t value = 0) {
    return OsResult{false, 0, kNoDeviceError, value};
  }
  static OsResult refusal(int osError) { return OsResult{true, osError, kNoDeviceError, 0}; }
  bool hasDeviceError() const { return deviceError != kNoDeviceError; }
};

// Extended error codes the port produces.
namespace os_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kInsufficientMemory = 8;
inline constexpr int kSharingViolation = 32;
inline constexpr int kOtherError = 34;
}  // namespace os_error

// Device error codes a call may record.
namespace device_error {
inline constexpr int kWriteProtected = 0;
inline constexpr int kDriveNotReady = 2;
inline constexpr int kWriteFault = 10;
inline constexpr int kReadFault = 11;
}  // namespace device_error

}  // namespace parmoden::platform
