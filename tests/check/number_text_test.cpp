// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "check/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace parmoden::check {
namespace {

// Compares withThousandsSeparators with the exact text on both sides of the first comma, 999 and
// 1000, and at longer numbers up to the largest 64-bit one, whose 20 digits take six commas.
TEST(NumberText, PutsACommaBeforeEachGroupOfThreeDigits) {
  struct Case {
    std::uint64_t number;
    const char* text;
  };
  for (const Case& c :
       {Case{0, "0"}, Case{999, "999"}, Case{1000, "1,000"}, Case{32750, "32,750"},
        Case{100000, "100,000"}, Case{1234567, "1,234,567"},
        Case{std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"}}) {
    EXPECT_EQ(withThousandsSeparators(c.number), c.text) << c.number;
  }
}

}  // namespace
}  // namespace parmoden::check
