// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

#include "atxcat/screen.h"

namespace parmoden::atxcat {

// A row that continues the one above because the text ran past the screen's last column: the
// line breaks there on the page, but the break is hidden, so the page's text keeps the display
// file's line whole, as a copy from a terminal does.
inline constexpr std::string_view kWrappedRowBreak = "<br class=\"s\">";

// The page up to where the screen's rows begin: the title, the style with the PC's palette and the
// cell size, and the opening of the monospaced block, with the newline its parser drops.
std::string pageOpening(std::string_view title);

// Closes the block and the page; the last row written needs its line end before it.
inline constexpr std::string_view kPageClosing = "</pre>\n</body>\n</html>\n";

// Appends the row's cells as text, in one element per run of a colour.
void appendRowMarkup(std::string& out, const ScreenRow& row);

}  // namespace parmoden::atxcat
