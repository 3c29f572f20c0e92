// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "check/wrapped_text.h"

#include <gtest/gtest.h>

namespace parmoden::check {
namespace {

TEST(WrappedText, BreaksBetweenWordsAndIndentsWhatGoesOn) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t width;
    std::string wrapped;
  };
  for (const Case& c : {
           Case{"fits", "Log \"toss.log\": exists and can be read\n", 80,
                "Log \"toss.log\": exists and can be read\n"},
           // The break falls between words, never inside one ("o / r directory").
           Case{"betweenWords", "Error 53: file not found (open: No such file or directory)\n", 40,
                "Error 53: file not found (open: No such\n  file or directory)\n"},
           Case{"listItemAlignsWithItsText", "  - value 4 nameColour is not one digit\n", 24,
                "  - value 4 nameColour\n    is not one digit\n"},
           // A value between quotes keeps its spaces, which may be what the warning is about.
           Case{"quotedValueStaysWhole", "the bulletin gets \"@X09 ; separator\", which\n", 20,
                "the bulletin gets\n  \"@X09 ; separator\",\n  which\n"},
           Case{"wordLongerThanTheWidth", "see /a/very/long/path/name there\n", 10,
                "see\n  /a/very/long/path/name\n  there\n"},
           // Columns made with runs of spaces keep them.
           Case{"runsOfSpacesStay", "   3  separatorColour       \"9\"\n", 12,
                "   3  separatorColour       \"9\"\n"},
           Case{"everyLineOnItsOwn", "one two three\n\nfour five six", 9,
                "one two\n  three\n\nfour five\n  six"},
       }) {
    EXPECT_EQ(wrappedToWidth(c.text, c.width), c.wrapped) << c.name;
  }
}

}  // namespace
}  // namespace parmoden::check
