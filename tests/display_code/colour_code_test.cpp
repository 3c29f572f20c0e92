// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "display_code/colour_code.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace parmoden::display_code {
namespace {

// Every byte, so that the bytes beside the two ranges and those above 0x7F are asked too.
TEST(ColourCode, OnlyTheSixteenUpperCaseHexadecimalDigitsAreDigits) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  // An int counter, because a char type of eight bits could never reach 256 and the loop would not
  // end.
  for (int byte = 0; byte < 256; ++byte) {
    const char asChar = static_cast<char>(byte);
    // The place of a digit in the string is also its value: 'A' stands at index 10.
    const std::size_t expected = kDigits.find(asChar);
    if (expected == std::string_view::npos) {
      EXPECT_FALSE(isDigit(asChar)) << byte;
    } else {
      EXPECT_EQ(digitValue(asChar), expected) << byte;
    }
  }
}

TEST(ColourCode, ReadsACodeItsStartOrTextFromTheFirstByte) {
  using Kind = CodeReading::Kind;
  struct Case {
    std::string bytes;
    Kind kind;
    // Compared only where the kind is Colour; the other cases leave it at 0. The first digit fills
    // the upper four bits and the second the lower four.
    unsigned char colour = 0;
  };
  // Unfinished means that more bytes could still make a code, which holds for the empty text too.
  // Text is settled by the first byte that cannot fit, however short the input: "@XG" needs no
  // fourth byte. The characters '/', ':', '@' and 'G' are the direct neighbours of the ranges 0 to
  // 9 and A to F, where a comparison off by one would show.
  for (const Case& c : {
           Case{"@X1E", Kind::Colour, 0x1E},  // yellow on blue: the background first
           Case{"@X9Fblinking", Kind::Colour, 0x9F},
           Case{"@X00", Kind::Colour, kSaveColour},
           Case{"@XFF", Kind::Colour, kRestoreColour},
           Case{"@X1E@X07", Kind::Colour, 0x1E},
           Case{"", Kind::Unfinished},
           Case{"@", Kind::Unfinished},
           Case{"@X", Kind::Unfinished},
           Case{"@XF", Kind::Unfinished},
           Case{"@XG", Kind::Text},  // broken off before it ends
           Case{"@x1E", Kind::Text},
           Case{"@X1e", Kind::Text},
           Case{"@Xa0", Kind::Text},
           Case{"@X 1text", Kind::Text},
           Case{"@X0:", Kind::Text},
           Case{"@X/0", Kind::Text},
           Case{"@X0@", Kind::Text},
           Case{"@X0G", Kind::Text},
           Case{"@X\xB0\xB1", Kind::Text},
           Case{"@@X1E", Kind::Text},
           Case{"#X1E", Kind::Text},
           Case{"user@host", Kind::Text},
       }) {
    const CodeReading reading = readCode(c.bytes);
    EXPECT_EQ(reading.kind, c.kind) << c.bytes;
    if (c.kind == Kind::Colour) {
      EXPECT_EQ(reading.colour, c.colour) << c.bytes;
    }
  }
}

}  // namespace
}  // namespace parmoden::display_code
