// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include "atxcat/command_line.h"

namespace parmoden::atxcat {

// Shows the request's files in its mode, on standard output or as the page that -o names, and
// says on standard error what could not be read or written. The exit status: 0 when every file
// was shown, else 1.
int showFiles(const Request& request);

}  // namespace parmoden::atxcat
