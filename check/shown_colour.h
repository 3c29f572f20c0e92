// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

namespace parmoden::check {

// What a caller sees of a piece of bulletin text as a BBS reads its colour codes: "@X" and two
// upper-case hexadecimal digits is a code, every other byte is text. Written to follow "which ",
// as in: the bulletin gets "@X010", which a caller sees as the colour blue on black ("@X01"),
// then the text "0".
std::string whatACallerSees(std::string_view bulletinText);

}  // namespace parmoden::check
