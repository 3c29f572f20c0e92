// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>

namespace parmoden::io {

enum class ReservedDevice { None, Null, Keyboard, Screen, Console, Printer, SerialPort };

struct PreparedPath {
  std::string name;  // what goes to the file system
  ReservedDevice device = ReservedDevice::None;
};

// Every open of the program passes its path through here. Names go to the file system as written;
// only the reserved device names are recognised, whatever their case. An empty name or a wildcard
// is refused as a bad file name.
PreparedPath preparePath(const std::string& path);

}  // namespace parmoden::io
