// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string_view>

namespace parmoden::atxcat {

// The PC colour (background in the high four bits, foreground in the low four) as the one SGR
// sequence that renderers and terminals of the era know: it resets first, so it owes nothing to
// what came before, and shows a bright foreground as bold and a bright background as blink.
std::string_view classicAnsiColour(unsigned char colour);

// The PC's three colour bits for an ANSI colour number from 0 to 7 (of 30 to 37 or 40 to 47).
unsigned char pcHueOfAnsi(int ansiHue);

}  // namespace parmoden::atxcat
