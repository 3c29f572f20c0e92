// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include "platform/termination_guard.h"

namespace parmoden::platform {

// The put-back a signal that ends the process carries out first. The signal's own handler does
// the work with the few calls a handler may make, then lets the signal end the process as it
// would have; SIGKILL and a power loss are left to the next run and its journal. The handlers
// are the process's, so every guard shares one put-back. One whose old bytes or journal path do
// not fit the handler's fixed room is not taken, and is left to the next run as well.
class PosixTerminationGuard final : public TerminationGuard {
 public:
  void putBackOnTermination(const PutBack& putBack) override;
  void cancelPutBackOnTermination() override;
};

}  // namespace parmoden::platform
