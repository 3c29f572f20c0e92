// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include "platform/file_system.h"
#include "platform/os_result.h"

namespace parmoden::platform {

// A character device the log is read from, a serial port or a terminal, through a handle the file
// system opened. Kept apart from the file system: its settings and its waiting input are the
// device's, not a file's. Every call answers with an OsResult and never throws, so that a
// stand-in can make any single call fail or record a device error.
class Terminal {
 public:
  virtual ~Terminal() = default;

  // Every byte as it arrives, none taken as a line edit or a signal, until the handle is closed;
  // a handle that is no terminal is left as it is.
  virtual OsResult<Done> setRawMode(Handle handle) = 0;
  // Whether a byte can be read at once.
  virtual OsResult<bool> inputWaiting(Handle handle) = 0;
};

}  // namespace parmoden::platform
