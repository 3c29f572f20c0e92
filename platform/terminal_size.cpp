// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/terminal_size.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace parmoden::platform {

std::optional<std::size_t> standardOutputColumns() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

bool standardOutputIsATerminal() {
  return ::isatty(STDOUT_FILENO) != 0;
}

}  // namespace parmoden::platform
