// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <optional>

#include "platform/termination_guard.h"

namespace parmoden::testing {

// Keeps what a signal that ends the run would put back now. Its calls are not among the file
// system's: they make no system call a sweep could fail, only the arming can come to nothing.
class RecordingTerminationGuard final : public platform::TerminationGuard {
 public:
  // What a signal would put back now, while a run has asked for it.
  std::optional<platform::PutBack> putBack;
  std::size_t putBacksAsked = 0;
  // The put-back of this number (1-based) is not taken, as the system's guard leaves one whose
  // old bytes do not fit its handler's room: a signal then leaves the bulletin to the next run.
  std::optional<std::size_t> putBackNotTaken;

  void putBackOnTermination(const platform::PutBack& asked) override {
    if (++putBacksAsked == putBackNotTaken) return;
    putBack = asked;
  }
  void cancelPutBackOnTermination() override { putBack.reset(); }
};

}  // namespace parmoden::testing
