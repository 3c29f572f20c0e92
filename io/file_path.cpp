// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "io/file_path.h"

#include <array>
#include <string_view>

#include "failure/run_error.h"

namespace parmoden::io {
namespace {

struct DeviceName {
  std::string_view name;
  ReservedDevice device;
  std::string_view linuxPath;
};

constexpr std::size_t kDeviceNameLength = 5;

constexpr std::array<DeviceName, 11> kReservedDevices = {{
    {"NULL:", ReservedDevice::Null, ""},
    {"KYBD:", ReservedDevice::Keyboard, ""},
    {"SCRN:", ReservedDevice::Screen, ""},
    {"CONS:", ReservedDevice::Console, ""},
    {"LPT1:", ReservedDevice::Printer, ""},
    {"LPT2:", ReservedDevice::Printer, ""},
    {"LPT3:", ReservedDevice::Printer, ""},
    {"COM1:", ReservedDevice::SerialPort, "/dev/ttyS0"},
    {"COM2:", ReservedDevice::SerialPort, "/dev/ttyS1"},
    {"COM3:", ReservedDevice::SerialPort, "/dev/ttyS2"},
    {"COM4:", ReservedDevice::SerialPort, "/dev/ttyS3"},
}};

char upperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool startsWithDeviceName(const std::string& path, std::string_view deviceName) {
  if (path.size() < kDeviceNameLength) return false;
  for (std::size_t i = 0; i < kDeviceNameLength; ++i) {
    if (upperAscii(path[i]) != deviceName[i]) return false;
  }
  return true;
}

}  // namespace

PreparedPath preparePath(const std::string& path) {
  if (path.empty() || path.find_first_of("*?") != std::string::npos) {
    failure::raiseRunError(failure::error_number::kBadFileName);
  }
  for (const DeviceName& reserved : kReservedDevices) {
    if (startsWithDeviceName(path, reserved.name)) {
      return PreparedPath{std::string(reserved.linuxPath), reserved.device};
    }
  }
  return PreparedPath{path, ReservedDevice::None};
}

}  // namespace parmoden::io
