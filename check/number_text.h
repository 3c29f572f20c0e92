// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <string>

namespace parmoden::check {

// A number as the report writes it for a reader, with a comma before each group of three digits.
std::string withThousandsSeparators(std::uint64_t number);

}  // namespace parmoden::check
