// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <optional>

#include "platform/termination_guard.h"

namespace parmoden::testing {

// Keeps what a signal that ends the run would put back now. Its calls are not counted among the
// file system's: they make no system call and cannot fail. A put-back the system's guard does not
// take leaves the bulletin to the next run, as a kill does, which the kills of the tests cover.
class RecordingTerminationGuard final : public platform::TerminationGuard {
 public:
  // What a signal would put back now, while a run has asked for it.
  std::optional<platform::PutBack> putBack;

  void putBackOnTermination(const platform::PutBack& asked) override { putBack = asked; }
  void cancelPutBackOnTermination() override { putBack.reset(); }
};

}  // namespace parmoden::testing
