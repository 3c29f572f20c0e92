// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>

namespace parmoden::atxcat {

// Appends the glyph the PC screen shows for the byte, encoded in UTF-8: control bytes too become
// their glyphs (ESC an arrow, BEL a dot), so nothing reaches the terminal as a control.
void appendCp437Glyph(std::string& out, unsigned char byte);

}  // namespace parmoden::atxcat
