// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "check/number_text.h"

#include <cstddef>

namespace parmoden::check {

// Inserts commas from the right end, so the positions still to come never shift.
std::string withThousandsSeparators(std::uint64_t number) {
  constexpr std::size_t kGroup = 3;
  std::string digits = std::to_string(number);
  // Strictly greater, so 123 gets no leading comma; 1234567 gets commas at 4, then 1.
  for (std::size_t end = digits.size(); end > kGroup; end -= kGroup)
    digits.insert(end - kGroup, 1, ',');
  return digits;
}

}  // namespace parmoden::check
