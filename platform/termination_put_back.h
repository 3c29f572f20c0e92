// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include "platform/file_system.h"

namespace parmoden::platform {

// The put-back a signal that ends the process carries out first. The signal's own handler does
// the work with the few calls a handler may make, then lets the signal end the process as it
// would have; SIGKILL and a power loss are left to the next run and its journal.
void armPutBackOnTermination(const PutBack& putBack);
void disarmPutBackOnTermination();

}  // namespace parmoden::platform
