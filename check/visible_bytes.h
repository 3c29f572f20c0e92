// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

namespace parmoden::check {

// The bytes with every control byte shown in caret notation (^M for CR, ^? for DEL), so that line
// ends, TABs and Ctrl-Z in a value can be seen, and a UTF-8 byte-order mark as <BOM>; every other
// byte stands as it is.
std::string visibleBytes(std::string_view bytes);

// The same, between double quotes, so that leading and trailing spaces can be seen too.
std::string quotedVisible(std::string_view bytes);

}  // namespace parmoden::check
