// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace parmoden::platform {

// The extended error codes of the DOS file services the run was written for; the run's error
// numbers are defined over these, whatever system it runs on.
namespace os_error {
inline constexpr int kNoErrorCode = 0;
inline constexpr int kInvalidFunction = 1;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kMemoryBlocksDestroyed = 7;
inline constexpr int kInsufficientMemory = 8;
inline constexpr int kInvalidMemoryBlock = 9;
inline constexpr int kInvalidEnvironment = 10;
inline constexpr int kInvalidFormat = 11;
inline constexpr int kInvalidAccessCode = 12;
inline constexpr int kInvalidData = 13;
inline constexpr int kReserved = 14;
inline constexpr int kInvalidDrive = 15;
inline constexpr int kRemoveCurrentDirectory = 16;
inline constexpr int kNotSameDevice = 17;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kWriteProtected = 19;
inline constexpr int kUnknownUnit = 20;
inline constexpr int kDriveNotReady = 21;
inline constexpr int kUnknownCommand = 22;
inline constexpr int kDataError = 23;
inline constexpr int kBadRequestLength = 24;
inline constexpr int kSeekError = 25;
inline constexpr int kUnknownMedia = 26;
inline constexpr int kSectorNotFound = 27;
inline constexpr int kPrinterOutOfPaper = 28;
inline constexpr int kWriteFault = 29;
inline constexpr int kReadFault = 30;
inline constexpr int kGeneralFailure = 31;
inline constexpr int kSharingViolation = 32;
inline constexpr int kLockViolation = 33;
inline constexpr int kOtherError = 34;  // the first code with no meaning of its own
inline constexpr int kFileExists = 80;  // a creation found the name taken
}  // namespace os_error

// Device error codes a call may record; a device error code d stands for the extended error
// kWriteProtected + d.
namespace device_error {
inline constexpr int kNone = -1;
inline constexpr int kWriteProtected = 0;
inline constexpr int kDriveNotReady = 2;
inline constexpr int kWriteFault = 10;
inline constexpr int kReadFault = 11;
inline constexpr int kGeneralFailure = 12;
}  // namespace device_error

// The system call a refusal came from.
enum class SystemCall : std::uint8_t {
  None,
  Open,
  Fstat,
  Tcgetattr,
  Tcsetattr,
  Poll,
  Lseek,
  Read,
  Write,
  Close,
  Flock,
  Fcntl,
  Stat,
  Ftruncate,
  Fsync,
  Rename,
  Unlink,
  Getcwd,
  Fchown,
  Fchmod,
  CopyFileRange
};

constexpr std::string_view systemCallName(SystemCall call) {
  constexpr std::string_view kNames[] = {
      "",      "open",   "fstat",  "tcgetattr", "tcsetattr", "poll",   "lseek",
      "read",  "write",  "close",  "flock",     "fcntl",     "stat",   "ftruncate",
      "fsync", "rename", "unlink", "getcwd",    "fchown",    "fchmod", "copy_file_range"};
  return kNames[static_cast<std::size_t>(call)];
}

// An open that the file services refuse themselves, where the kernel would refuse it only with
// its fs.protected_symlinks or fs.protected_regular setting on.
enum class OpenRule : std::uint8_t {
  None,
  LinkOfAnotherUser,
  FileOfAnotherUser,
  FileWithOtherLinks,
  FileChanged,
};

constexpr std::string_view openRuleText(OpenRule rule) {
  constexpr std::string_view kTexts[] = {
      "",
      "a symbolic link in a sticky, world-writable directory is followed only when the "
      "directory's owner or this user owns it",
      "a file in a sticky, world-writable directory is written only when the directory's owner or "
      "this user owns it",
      "a file in a sticky, world-writable directory is not opened while it has other hard links",
      "the file in a sticky, world-writable directory was changed while it was opened"};
  return kTexts[static_cast<std::size_t>(rule)];
}

// The system's own account of a failed call, for diagnostics only: the run reports numbers.
struct SystemCause {
  constexpr SystemCause() = default;
  constexpr SystemCause(SystemCall failedCall, int errorCode, OpenRule brokenRule = OpenRule::None)
      : call(failedCall), rule(brokenRule), systemError(static_cast<std::int16_t>(errorCode)) {}

  SystemCall call = SystemCall::None;  // None when no system call failed
  OpenRule rule = OpenRule::None;      // the rule that refused the open, if one did
  std::int16_t systemError = 0;        // errno

  std::string_view callName() const { return systemCallName(call); }
};
static_assert(sizeof(SystemCause) == 4);

// How one call of the file services ended, apart from what it gives back. A refusal carries an
// extended error code; a device error met during the call is recorded beside the outcome, even
// beside a success, instead of being put to the user. Kept to eight bytes, so that the outcome
// and a count come back from a call in two registers.
struct OsOutcome {
  bool failed = false;
  std::uint8_t osError = 0;
  std::int8_t deviceError = device_error::kNone;
  SystemCause cause;

  bool hasDeviceError() const { return deviceError != device_error::kNone; }
  // The call did what it was asked, with no device error beside it.
  bool ok() const { return !failed && !hasDeviceError(); }
  // The call itself refused, whatever its extended error code, with no device error.
  bool refused() const { return failed && !hasDeviceError(); }
  // The call itself refused, with this extended error code and no device error.
  bool refusedWith(int code) const { return refused() && osError == code; }
  // The call found no file, or no directory, under the name.
  bool foundNothing() const {
    return refusedWith(os_error::kFileNotFound) || refusedWith(os_error::kPathNotFound);
  }
};
static_assert(sizeof(OsOutcome) == 8);

struct Done {};

// The outcome of a call together with what it gives back: a handle, a byte count, a position.
// Never thrown; the caller decides what a refusal means.
template <typename T>
struct [[nodiscard]] OsResult : OsOutcome {
  T value{};

  static OsResult success(T given = T{}) {
    OsResult result;
    result.value = given;
    return result;
  }
  static OsResult refusal(int code, SystemCause why = {}) {
    OsResult result;
    result.failed = true;
    result.osError = static_cast<std::uint8_t>(code);
    result.cause = why;
    return result;
  }
  // The same refusal or device error for a call that gives back something else.
  static OsResult failureOf(const OsOutcome& outcome) {
    OsResult result;
    static_cast<OsOutcome&>(result) = outcome;
    return result;
  }
};

// Every write of a run gets its count back this way: two registers, not a copy through memory.
static_assert(sizeof(OsResult<std::size_t>) == 16 &&
              std::is_trivially_copyable_v<OsResult<std::size_t>>);

}  // namespace parmoden::platform
