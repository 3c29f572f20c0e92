#include "failure/os_error_map.h"

#include <array>

namespace parmoden::failure {
namespace {

constexpr std::array<int, 34> kErrorNumberByOsCode = {
    51, 75, 53, 76, 67, 75, 51, 241, 7,  241, 241, 51, 51, 51, 68, 68, 75,
    74, 53, 70, 68, 71, 51, 72, 51,  72, 72,  72,  27, 72, 72, 57, 70, 70,
};
constexpr int kAnyOtherError = 75;

// Device error codes are reported as the extended errors that follow "disk write-protected".
constexpr int kFirstDeviceOsCode = 19;
constexpr int kLastMappedDeviceCode = 12;
constexpr int kUnmappedDeviceError = 51;

int mapDeviceError(int deviceErrorCode) {
  if (deviceErrorCode < 0 || deviceErrorCode > kLastMappedDeviceCode) return kUnmappedDeviceError;
  return mapOsError(kFirstDeviceOsCode + deviceErrorCode);
}

}  // namespace

int mapOsError(int osErrorCode) {
  if (osErrorCode < 0 || osErrorCode >= static_cast<int>(kErrorNumberByOsCode.size())) {
    return kAnyOtherError;
  }
  return kErrorNumberByOsCode[static_cast<std::size_t>(osErrorCode)];
}

int errorNumberOf(const platform::OsResult& result) {
  if (result.hasDeviceError()) return mapDeviceError(result.deviceError);
  if (result.failed) return mapOsError(result.osError);
  return 0;
}

std::uint64_t checked(const platform::OsResult& result, ProgramPosition programPosition) {
  if (int errorNumber = errorNumberOf(result); errorNumber != 0) {
    raiseRunError(errorNumber, programPosition);
  }
  return result.value;
}

}  // namespace parmoden::failure
