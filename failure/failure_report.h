// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>

#include "failure/run_error.h"
#include "platform/console.h"

namespace parmoden::failure {

// "Error 53 at pgm-ctr: 265"; the position is left out when it is 0.
std::string reportText(const RunError& error);

void reportFailure(platform::Console& console, const RunError& error);

}  // namespace parmoden::failure
