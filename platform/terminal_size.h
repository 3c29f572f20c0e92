// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <optional>

namespace parmoden::platform {

// The columns of the terminal that standard output goes to; nothing when it goes elsewhere or the
// terminal does not say.
std::optional<std::size_t> standardOutputColumns();

// Whether standard output goes to a terminal, which must not get bytes that no one checked.
bool standardOutputIsATerminal();

}  // namespace parmoden::platform
