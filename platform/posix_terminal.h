// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <termios.h>

#include <map>

#include "platform/terminal.h"

namespace parmoden::platform {

// The terminal on Linux. A terminal put in raw mode keeps that mode past the process, so each one
// is set back as it was: by the file system that closes its handle, before the close, or when this
// object goes.
class PosixTerminal final : public Terminal {
 public:
  PosixTerminal() = default;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;
  ~PosixTerminal() override;

  OsResult<Done> setRawMode(Handle handle) override;
  OsResult<bool> inputWaiting(Handle handle) override;

  // Sets a terminal this object put in raw mode back as it was; any other handle is left alone.
  void endRawMode(Handle handle);

 private:
  std::map<Handle, termios> terminalsInRawMode_;
};

}  // namespace parmoden::platform
