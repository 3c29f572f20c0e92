// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cerrno>

namespace parmoden::platform {

// Calls the system call again for as long as a signal interrupts it (EINTR); any other outcome
// is its answer.
template <typename Call>
auto retryInterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace parmoden::platform
