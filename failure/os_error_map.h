// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include "failure/run_error.h"
#include "platform/os_result.h"

namespace parmoden::failure {

// The error number of an extended error code of the file services.
int mapOsError(int osErrorCode);

// The error number of a call's outcome, 0 when it succeeded: a device error recorded during the
// call counts first, even when the call itself reports success.
int errorNumberOf(const platform::OsOutcome& outcome);

// The RunError a refusal or a device error stands for, raised without a position.
[[noreturn]] void raiseFailureOf(platform::OsOutcome outcome);

// The call's value; a refusal or a device error is raised as the RunError it stands for, with no
// position: the step that made the call adds its own.
template <typename T>
T valueOrRaise(const platform::OsResult<T>& result) {
  if (result.ok()) [[likely]] {
    return result.value;
  }
  raiseFailureOf(result);
}

}  // namespace parmoden::failure
