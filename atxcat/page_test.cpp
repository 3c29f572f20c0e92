// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cerrno>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "atxcat/colour_code_filter.h"
#include "atxcat/page_file.h"
#include "atxcat/test_page_reader.h"
#include "memory_file_system.h"

namespace parmoden::atxcat {
namespace {

using page_reader::readPage;
using page_reader::ReadPage;
using parmoden::testing::CallKind;
using parmoden::testing::MemoryFileSystem;

std::string pageOf(std::initializer_list<std::string_view> files, std::string title = "t") {
  ColourCodeFilter filter(OutputMode::HtmlPage, std::move(title));
  std::string page;
  for (std::string_view file : files) {
    page += filter.feed(file);
    page += filter.endOfFile();
  }
  return page + filter.endOfOutput();
}

ReadPage screenOf(std::string_view input) {
  ReadPage read = readPage(pageOf({input}));
  EXPECT_EQ(read.error, "") << input;
  return read;
}

std::string numberedLines(int count) {
  std::string lines;
  for (int line = 1; line <= count; ++line) lines += "line " + std::to_string(line) + "\r\n";
  return lines;
}

std::vector<std::string> numberedRows(int from, int to) {
  std::vector<std::string> rows;
  for (int line = from; line <= to; ++line) rows.push_back("line " + std::to_string(line));
  return rows;
}

std::vector<std::string> operator+(std::vector<std::string> first,
                                   const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

const std::string kEighty(80, 'x');

std::string repeated(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

struct ScreenCase {
  const char* name;
  std::string input;
  std::vector<std::string> rows;  // the text of each row, as the caller's screen shows it
};

void PrintTo(const ScreenCase& screenCase, std::ostream* out) {
  *out << screenCase.name;
}

class ThePagesScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ThePagesScreen, ShowsTheRowsAsTheCallersScreenDoes) {
  EXPECT_EQ(screenOf(GetParam().input).texts(), GetParam().rows);
}

std::vector<std::string> downToTheBottom() {
  std::vector<std::string> rows(25);
  rows[0] = " y";
  rows[2] = "   z";
  rows[24] = "x";
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ThePagesScreen,
    ::testing::Values(
        ScreenCase{"linesEndInCrLf", "ab\r\ncd\r\n", {"ab", "cd"}},
        ScreenCase{"aLoneLfStartsALine", "ab\ncd", {"ab", "cd"}},
        ScreenCase{"aLoneCrGoesBackToTheFirstColumn", "abcdef\rXY", {"XYcdef"}},
        ScreenCase{"tabsStopEveryEightColumns", "a\tb\tc", {"a       b       c"}},
        ScreenCase{"aTabStopsAtTheLastColumn",
                   std::string(77, 'x') + "\tY",
                   {std::string(77, 'x') + "  Y"}},
        ScreenCase{"backspaceMovesLeftAndStopsAtTheEdge", "\bab\bX", {"aX"}},
        ScreenCase{"aLongLineWrapsAtTheLastColumn", kEighty + "tail", {kEighty, "tail"}},
        ScreenCase{
            "aLineOfEightyColumnsIsFollowedByAnEmptyRow", kEighty + "\r\nz", {kEighty, "", "z"}},
        ScreenCase{"emptyRowsAtTheEndAreLeftOutAndOthersKept",
                   "\r\nx\r\n\r\ny\r\n\r\n\r\n",
                   {"", "x", "", "y"}},
        ScreenCase{"cursorPositionCountsFromOne", "\x1b[3;10Hx\x1b[fy", {"y", "", "         x"}},
        ScreenCase{"cursorMovesStopAtTheScreensEdges",
                   "ab\x1b[5Ac\x1b[9Dd\x1b[200Ce",
                   {"dbc" + std::string(76, ' ') + "e"}},
        ScreenCase{"cursorDownStopsAtTheBottomRow", "\x1b[99Bx\x1b[99Ay\x1b[2B\x1b[Cz",
                   downToTheBottom()},
        // After 30 lines the screen shows lines 7 to 31; the cursor moves on it alone.
        ScreenCase{"aScreenfulScrollsAndTheCursorStaysOnIt",
                   numberedLines(30) + "\x1b[1;1Htop   \x1b[25;1Hend",
                   numberedRows(1, 6) + std::vector<std::string>{"top   "} + numberedRows(8, 30) +
                       std::vector<std::string>{"end"}},
        ScreenCase{"saveAndRestoreTheCursor", "ab\x1b[scd\r\nef\x1b[ugh", {"abgh", "ef"}},
        ScreenCase{"eraseTheLineFromTheCursorUpToItOrAll",
                   "abcdefgh\x1b[4D\x1b[K\r\nabcdefgh\x1b[4D\x1b[1K\r\nabcdefgh\x1b[2Kx",
                   {"abcd", "     fgh", "        x"}},
        ScreenCase{"eraseTheDisplayBelowTheCursor",
                   "one\r\ntwo\r\nthree\x1b[A\x1b[2D\x1b[J",
                   {"one", "two"}},
        ScreenCase{
            "eraseTheDisplayAboveTheCursor", "one\r\ntwo\r\nthree\x1b[A\x1b[1J", {"", "", "three"}},
        ScreenCase{"eraseTheWholeDisplayAndGoHome", "gone\r\ngone\x1b[2Jnew", {"new"}},
        ScreenCase{"aSequenceTheConsoleDidNotKnowIsText", "\x1b[6n\x1b]0;x\x07", {"←[6n←]0;x•"}},
        ScreenCase{
            "markupCharactersAreText", "<b>&amp;</b> \"q\" 'a'", {"<b>&amp;</b> \"q\" 'a'"}}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

TEST(ThePagesScreen, KeepsTheHiddenBreakOfAWrappedLine) {
  ReadPage read = screenOf(kEighty + "\r\n" + kEighty + "tail\r\nnext");
  ASSERT_EQ(read.rows.size(), 5u);
  std::vector<bool> wrapped;
  for (const page_reader::PageRow& row : read.rows) wrapped.push_back(row.wrapped);
  EXPECT_EQ(wrapped, (std::vector<bool>{false, true, false, true, false}));
}

// Each cell's background and foreground digits, as the page's classes name them.
TEST(ThePagesScreen, ShowsTheColoursOfCodesAndOfTheConsolesAttributes) {
  ReadPage read = screenOf(
      "@X1EA\x1b[0;1;31mB\x1b[0;5;44mC\x1b[0;7mD\x1b[0;1;7;33;41mE\x1b[0;5;7mF\x1b[0;8mG"
      "@X1E\x1b[8mH\x1b[7m@X1EI\x1b[32mJ\x1b[4mK\x1b[0mL@X1E\x1b[mM");
  ASSERT_EQ(read.rows.size(), 1u);
  EXPECT_EQ(read.rows[0].text(), "ABCDEFGHIJKLM");
  EXPECT_EQ(read.rows[0].colours(),
            "1e0c9770"
            "6cf00011"
            "1e1a1a07"
            "07");
}

TEST(ThePagesScreen, ErasesInTheCurrentBackground) {
  ReadPage read = screenOf("@X1Eab\x1b[K\r\n@X4Fcd\x1b[1D\x1b[1K");
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ(read.rows[0].text(), "ab" + std::string(78, ' '));
  EXPECT_EQ(read.rows[0].colours(), "1e1e" + repeated("1-", 78));
  EXPECT_EQ(read.rows[1].text(), "  ");
  EXPECT_EQ(read.rows[1].colours(), "4-4-");
}

// Blanks take the colour of the run before them, so a row of words in a few colours with pads
// between them needs one element per colour, not per word; light grey on black needs none.
TEST(ThePagesScreen, WritesOneElementPerRunOfAColour) {
  ReadPage read = screenOf("@X0F    @X0EToss @X0Bon\r\n@X0Ba @X1Bb\r\n@X07plain text");
  EXPECT_EQ(read.texts(), (std::vector<std::string>{"    Toss on", "a b", "plain text"}));
  EXPECT_EQ(read.elements, 4);
}

TEST(ThePagesScreen, FilesFollowOneAnotherOnOneScreen) {
  ReadPage read = readPage(pageOf({"ab\x1b[3", "1mcd"}));
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.texts(), (std::vector<std::string>{"ab←[31mcd"}));
  EXPECT_EQ(readPage(pageOf({})).texts(), (std::vector<std::string>{}));
}

// A row that has scrolled off the screen cannot change any more, so it is written at once and the
// page of a file of any length needs no more memory than one screen.
TEST(ThePagesScreen, WritesTheRowsThatScrollOffAsTheyGo) {
  ColourCodeFilter filter(OutputMode::HtmlPage, "t");
  std::string early = filter.feed(numberedLines(30));
  EXPECT_NE(early.find("line 6"), std::string::npos);
  EXPECT_EQ(early.find("line 7"), std::string::npos);
}

TEST(ThePagesTitle, KeepsItsUtf8AndShowsAnythingElseAsTheReplacementCharacter) {
  for (auto [title, shown] : {
           std::pair<std::string, std::string>{"Letzte Mail-Läufe", "Letzte Mail-Läufe"},
           {"<script>&\"'", "&lt;script&gt;&amp;&quot;&#39;"},
           {"a\x01\x1b\x7f\xc2\x9b b", "a\uFFFD\uFFFD\uFFFD\uFFFD b"},
           // Not UTF-8, an overlong form, a surrogate, past U+10FFFF, a noncharacter.
           {"\xff\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xef\xbf\xbe", repeated("\uFFFD", 11)},
           {"cut \xe2\x94", "cut \uFFFD\uFFFD"},
       }) {
    ReadPage read = readPage(pageOf({"x"}, title));
    EXPECT_EQ(read.error, "") << title;
    EXPECT_EQ(read.title, shown) << title;
  }
}

// Every call of writing a page refused in turn: the page is then the old one or the new one,
// whole, and the new file is gone unless its own removal was the refused call.
TEST(PageFile, LeavesTheOldPageOrTheWholeNewOneWhicheverCallFails) {
  const std::string oldPage = "old page";
  const std::string newPage = "new page, written in two pieces";
  for (std::size_t failing = 1;; ++failing) {
    MemoryFileSystem files;
    files.files["bulletin.html"] = oldPage;
    files.injected = {
        {failing, MemoryFileSystem::Fault::Refuse, platform::os_error::kAccessDenied}};
    bool reported = false;
    {
      PageFile page(files, "bulletin.html");
      if (page.create()) {
        reported = true;
      } else {
        page.write(newPage.substr(0, 9));
        page.write(newPage.substr(9));
        reported = page.putInPlace().has_value();
      }
    }
    if (files.callCount < failing) {
      EXPECT_EQ(files.files, (std::map<std::string, std::string>{{"bulletin.html", newPage}}));
      EXPECT_FALSE(reported);
      break;
    }
    const std::string& page = files.files["bulletin.html"];
    EXPECT_TRUE(page == oldPage || page == newPage) << "call " << failing << ": " << page;
    EXPECT_EQ(reported, page == oldPage) << "call " << failing;
    bool removalRefused = files.calls[failing - 1].kind == CallKind::Remove;
    EXPECT_EQ(files.files.size(), removalRefused ? 2u : 1u) << "call " << failing;
    EXPECT_EQ(files.openHandleCount(), 0u) << "call " << failing;
  }
}

TEST(PageFile, DrawsAnotherNameWhenOneIsTakenAndReportsAFullDisk) {
  MemoryFileSystem files;
  files.injected = {{1, MemoryFileSystem::Fault::Refuse, platform::os_error::kFileExists}};
  {
    PageFile page(files, "bulletin.html");
    ASSERT_FALSE(page.create());
    page.write("page");
    EXPECT_FALSE(page.putInPlace());
  }
  EXPECT_EQ(files.files, (std::map<std::string, std::string>{{"bulletin.html", "page"}}));

  MemoryFileSystem full;
  full.files["bulletin.html"] = "old";
  full.injected = {{2, MemoryFileSystem::Fault::WriteShort, 0}};
  {
    PageFile page(full, "bulletin.html");
    ASSERT_FALSE(page.create());
    page.write("a page that does not fit");
    auto failure = page.putInPlace();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, "bulletin.html");
    EXPECT_EQ(failure->what, "cannot write the new page, left as it was");
    EXPECT_EQ(failure->errorNumber, ENOSPC);
  }
  EXPECT_EQ(full.files, (std::map<std::string, std::string>{{"bulletin.html", "old"}}));
}

}  // namespace
}  // namespace parmoden::atxcat
