// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/posix_terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_errors.h"
#include "platform/retry_interrupted.h"

namespace parmoden::platform {

PosixTerminal::~PosixTerminal() {
  while (!terminalsInRawMode_.empty()) endRawMode(terminalsInRawMode_.begin()->first);
}

OsResult<Done> PosixTerminal::setRawMode(Handle handle) {
  if (!::isatty(handle) || terminalsInRawMode_.contains(handle)) return OsResult<Done>::success();
  termios original{};
  if (::tcgetattr(handle, &original) != 0) {
    return refusalOfErrno<Done>(errno, Transfer::Input, SystemCall::Tcgetattr);
  }
  termios raw = original;
  ::cfmakeraw(&raw);
  if (::tcsetattr(handle, TCSANOW, &raw) != 0) {
    return refusalOfErrno<Done>(errno, Transfer::Input, SystemCall::Tcsetattr);
  }
  terminalsInRawMode_.emplace(handle, original);
  return OsResult<Done>::success();
}

OsResult<bool> PosixTerminal::inputWaiting(Handle handle) {
  pollfd waiting{handle, POLLIN, 0};
  int ready = retryInterrupted([&] { return ::poll(&waiting, 1, 0); });
  if (ready < 0) return refusalOfErrno<bool>(errno, Transfer::Input, SystemCall::Poll);
  return OsResult<bool>::success(ready > 0 && (waiting.revents & POLLIN) != 0);
}

void PosixTerminal::endRawMode(Handle handle) {
  auto saved = terminalsInRawMode_.find(handle);
  if (saved == terminalsInRawMode_.end()) return;
  ::tcsetattr(handle, TCSANOW, &saved->second);
  terminalsInRawMode_.erase(saved);
}

}  // namespace parmoden::platform
