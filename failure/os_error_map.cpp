// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "failure/os_error_map.h"

#include <array>
#include <utility>

namespace parmoden::failure {
namespace {

namespace os = platform::os_error;

constexpr std::array<std::pair<int, int>, 34> kErrorNumberByOsCode = {{
    {os::kNoErrorCode, 51},
    {os::kInvalidFunction, 75},
    {os::kFileNotFound, 53},
    {os::kPathNotFound, 76},
    {os::kTooManyOpenFiles, 67},
    {os::kAccessDenied, 75},
    {os::kInvalidHandle, 51},
    {os::kMemoryBlocksDestroyed, 241},
    {os::kInsufficientMemory, 7},
    {os::kInvalidMemoryBlock, 241},
    {os::kInvalidEnvironment, 241},
    {os::kInvalidFormat, 51},
    {os::kInvalidAccessCode, 51},
    {os::kInvalidData, 51},
    {os::kReserved, 68},
    {os::kInvalidDrive, 68},
    {os::kRemoveCurrentDirectory, 75},
    {os::kNotSameDevice, 74},
    {os::kNoMoreFiles, 53},
    {os::kWriteProtected, 70},
    {os::kUnknownUnit, 68},
    {os::kDriveNotReady, 71},
    {os::kUnknownCommand, 51},
    {os::kDataError, 72},
    {os::kBadRequestLength, 51},
    {os::kSeekError, 72},
    {os::kUnknownMedia, 72},
    {os::kSectorNotFound, 72},
    {os::kPrinterOutOfPaper, 27},
    {os::kWriteFault, 72},
    {os::kReadFault, 72},
    {os::kGeneralFailure, 57},
    {os::kSharingViolation, 70},
    {os::kLockViolation, 70},
}};
constexpr int kAnyOtherError = 75;

constexpr bool tableInCodeOrder() {
  for (std::size_t code = 0; code < kErrorNumberByOsCode.size(); ++code) {
    if (kErrorNumberByOsCode[code].first != static_cast<int>(code)) return false;
  }
  return true;
}
static_assert(tableInCodeOrder());

// Device error codes are reported as the extended errors from "disk write-protected" on.
constexpr int kLastMappedDeviceCode = 12;
constexpr int kUnmappedDeviceError = 51;

int mapDeviceError(int deviceErrorCode) {
  if (deviceErrorCode < 0 || deviceErrorCode > kLastMappedDeviceCode) return kUnmappedDeviceError;
  return mapOsError(os::kWriteProtected + deviceErrorCode);
}

}  // namespace

int mapOsError(int osErrorCode) {
  if (osErrorCode < 0 || osErrorCode >= static_cast<int>(kErrorNumberByOsCode.size())) {
    return kAnyOtherError;
  }
  return kErrorNumberByOsCode[static_cast<std::size_t>(osErrorCode)].second;
}

void raiseFailureOf(platform::OsOutcome outcome) {
  throw RunError(errorNumberOf(outcome), outcome.cause);
}

int errorNumberOf(const platform::OsOutcome& outcome) {
  if (outcome.ok()) return 0;
  if (outcome.hasDeviceError()) return mapDeviceError(outcome.deviceError);
  return mapOsError(outcome.osError);
}

}  // namespace parmoden::failure
