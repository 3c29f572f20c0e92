// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace parmoden::check {

// Each line broken at single spaces so that it fits the width, as far as its words allow; text
// between double quotes, a value as the run reads it, is never broken. A line that goes on is
// indented two columns more than it, so that a list item's text stands aligned.
std::string wrappedToWidth(std::string_view text, std::size_t width);

}  // namespace parmoden::check
