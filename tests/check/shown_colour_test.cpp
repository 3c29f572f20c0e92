// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "check/shown_colour.h"

#include <gtest/gtest.h>

namespace parmoden::check {
namespace {

// The bulletin text is "@X0" and a colour value, as a run writes it.
TEST(ShownColour, TellsWhatACallerSeesOfEachCodeAndTheTextAroundIt) {
  struct Case {
    // The bytes behind the prefix "@X0". A first byte that is a digit completes the prefix as the
    // foreground digit, and the rest is read on its own: "10" makes "@X010", which is the code
    // "@X01" and then the text "0".
    std::string value;
    // The whole phrase, compared exactly, so a change of wording fails here just as a change in
    // how the bytes are read does.
    std::string seen;
  };
  // An "unless" clause is expected where the text ends in the start of a code, as with "", "1@X"
  // and "B@", because bytes that follow in the bulletin could complete it. The value "e" gets
  // none: a lower-case letter is no digit, so "@X0e" is already settled as text. The escape byte
  // is expected in the visible form "^[".
  for (const Case& c : {
           Case{"9 ; separator",
                "a caller sees as the colour bright blue on black (\"@X09\"), then the text \" ; "
                "separator\""},
           Case{"10", "a caller sees as the colour blue on black (\"@X01\"), then the text \"0\""},
           Case{"0F",
                "a caller sees as \"@X00\", a code that keeps the colour in use and sets none, "
                "then the text \"F\""},
           Case{"FF", "a caller sees as the colour white on black (\"@X0F\"), then the text \"F\""},
           Case{"e",
                "a caller sees as the text \"@X0e\" (a colour code is \"@X\" and two digits 0 to "
                "9 or A to F)"},
           Case{"",
                "a caller sees as the text \"@X0\" (a colour code is \"@X\" and two digits 0 to 9 "
                "or A to F), unless the text behind it in the bulletin begins with a digit 0 to "
                "9 or A to F: that makes a colour code of it, and a caller sees neither \"@X0\" "
                "nor what completes it"},
           Case{"1@X",
                "a caller sees as the colour blue on black (\"@X01\"), then the text \"@X\", "
                "unless the text behind it in the bulletin begins with two digits 0 to 9 or A to "
                "F: that makes a colour code of it, and a caller sees neither \"@X\" nor what "
                "completes it"},
           Case{"B@",
                "a caller sees as the colour bright cyan on black (\"@X0B\"), then the text "
                "\"@\", unless the text behind it in the bulletin begins with \"X\" and two "
                "digits 0 to 9 or A to F: that makes a colour code of it, and a caller sees "
                "neither \"@\" nor what completes it"},
           Case{"@X1Ehi@XFF",
                "a caller sees as the text \"@X0\", then the colour yellow on blue (\"@X1E\"), "
                "then the text \"hi\", then \"@XFF\", a code that brings back a colour kept "
                "before"},
           Case{"@X9F",
                "a caller sees as the text \"@X0\", then the colour white on blue, "
                "blinking (\"@X9F\")"},
           Case{"\x1b",
                "a caller sees as the text \"@X0^[\" (a colour code is \"@X\" and two "
                "digits 0 to 9 or A to F)"},
       }) {
    // The prefix is joined on here and the failure message prints the value alone, so a message
    // with nothing behind it belongs to the empty value.
    EXPECT_EQ(whatACallerSees("@X0" + c.value), c.seen) << c.value;
  }
}

}  // namespace
}  // namespace parmoden::check
