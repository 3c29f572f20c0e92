#pragma once

#include <cstdint>

#include "failure/run_error.h"
#include "platform/os_result.h"

namespace parmoden::failure {

int mapOsError(int osErrorCode);

// The error number of a call's outcome, 0 when it succeeded: a device error recorded during the
// call counts first, even when the call itself reports success.
int errorNumberOf(const platform::OsResult& result);

// The call's value, or the RunError its outcome stands for, raised at the given step.
std::uint64_t checked(const platform::OsResult& result, ProgramPosition programPosition);

}  // namespace parmoden::failure
