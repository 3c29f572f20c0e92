// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "atxcat/colour_code_filter.h"
#include "atxcat/test_page_reader.h"

namespace parmoden::atxcat {
namespace {

namespace fs = std::filesystem;

const std::string kReset = "\x1b[0m";
const std::string kUsage =
    "Usage: atxcat [--ansi | --plain | --html [--title TITLE] [-o PAGE]] [FILE]...\n";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The terminal's colour number per PC digit 0 to F, written out rather than derived so that a
// wrong bit order shows; digits 8 to F add bold (foreground) or blink (background).
constexpr std::array<char, 16> kHue = {'0', '4', '2', '6', '1', '5', '3', '7',
                                       '0', '4', '2', '6', '1', '5', '3', '7'};

std::string classic(std::size_t background, std::size_t foreground) {
  std::string sequence = "\x1b[0;";
  if (foreground >= 8) sequence += "1;";
  if (background >= 8) sequence += "5;";
  return sequence + '3' + kHue[foreground] + ";4" + kHue[background] + 'm';
}

std::string classic(std::string_view code) {
  return classic(kHexDigits.find(code[0]), kHexDigits.find(code[1]));
}

std::string filtered(OutputMode mode, std::initializer_list<std::string_view> pieces) {
  ColourCodeFilter filter(mode);
  std::string out;
  for (std::string_view piece : pieces) out += filter.feed(piece);
  out += filter.endOfFile();
  return out + filter.endOfOutput();
}

// The output for the input fed whole, cut in two at every place and fed a byte at a time: the
// read blocks of a file may cut anything in two.
void expectSameWhereverCut(OutputMode mode, std::string_view input, const std::string& expected) {
  EXPECT_EQ(filtered(mode, {input}), expected);
  for (std::size_t cut = 1; cut < input.size(); ++cut) {
    EXPECT_EQ(filtered(mode, {input.substr(0, cut), input.substr(cut)}), expected)
        << "cut at " << cut;
  }
  ColourCodeFilter byteAtATime(mode);
  std::string out;
  for (char byte : input) out += byteAtATime.feed(std::string_view(&byte, 1));
  // In this order: a page is closed at the end of the output, after what the file held back.
  out += byteAtATime.endOfFile();
  EXPECT_EQ(out + byteAtATime.endOfOutput(), expected);
}

TEST(ColourCodes, EveryBackgroundAndForegroundGiveTheirClassicColour) {
  for (std::size_t back = 0; back < 16; ++back) {
    for (std::size_t fore = 0; fore < 16; ++fore) {
      std::string code = std::string("@X") + kHexDigits[back] + kHexDigits[fore];
      if (code == "@X00" || code == "@XFF") continue;
      EXPECT_EQ(filtered(OutputMode::Terminal, {code}), classic(back, fore) + kReset) << code;
      EXPECT_EQ(filtered(OutputMode::AnsiFile, {code}), classic(back, fore)) << code;
      EXPECT_EQ(filtered(OutputMode::Plain, {code}), "") << code;
    }
  }
}

struct FilterCase {
  const char* name;
  std::string input;
  std::string terminal;  // with colours, for the user's terminal
  std::string plain;     // with --plain
  std::string ansiFile;  // with --ansi
};

void PrintTo(const FilterCase& filterCase, std::ostream* out) {
  *out << filterCase.name;
}

class Filtering : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filtering, GivesTheOutputOfEachModeWhereverTheInputIsCut) {
  expectSameWhereverCut(OutputMode::Terminal, GetParam().input, GetParam().terminal);
  expectSameWhereverCut(OutputMode::Plain, GetParam().input, GetParam().plain);
  expectSameWhereverCut(OutputMode::AnsiFile, GetParam().input, GetParam().ansiFile);
}

const std::string kYellowOnBlue = classic("1E");
const std::string kLightRed = classic("0C");
const std::string kLightGrey = classic("07");

INSTANTIATE_TEST_SUITE_P(
    Texts, Filtering,
    ::testing::Values(
        FilterCase{"textWithoutCodesNeedsNoReset", "Netmail\r\n", "Netmail\r\n", "Netmail\r\n",
                   "Netmail\r\n"},
        FilterCase{"codeColoursTheTextBehindIt", "@X0EQuillex @X1Bon",
                   classic("0E") + "Quillex " + classic("1B") + "on" + kReset, "Quillex on",
                   classic("0E") + "Quillex " + classic("1B") + "on"},
        FilterCase{"hexDigitsBehindACodeAreText", "@X1E12", kYellowOnBlue + "12" + kReset, "12",
                   kYellowOnBlue + "12"},
        FilterCase{"restoreGivesTheColourOfTheSave", "@X1E@X00@X0Ctext@XFFmore",
                   kYellowOnBlue + kLightRed + "text" + kYellowOnBlue + "more" + kReset, "textmore",
                   kYellowOnBlue + kLightRed + "text" + kYellowOnBlue + "more"},
        FilterCase{"saveKeepsTheColourOfItsMoment", "@X1E@X00@X0C@XFF@X0C@XFF",
                   kYellowOnBlue + kLightRed + kYellowOnBlue + kLightRed + kYellowOnBlue + kReset,
                   "", kYellowOnBlue + kLightRed + kYellowOnBlue + kLightRed + kYellowOnBlue},
        FilterCase{"saveAloneShowsNothing", "@X00text", "text", "text", "text"},
        FilterCase{"restoreWithoutSaveGivesLightGrey", "@XFFtext", kLightGrey + "text" + kReset,
                   "text", kLightGrey + "text"},
        FilterCase{"codeCutOffAtTheEnd", "@X1Etext@X0", kYellowOnBlue + "text@X0" + kReset,
                   "text@X0", kYellowOnBlue + "text@X0"},
        FilterCase{"atXAtTheEnd", "text@X", "text@X", "text@X", "text@X"},
        FilterCase{"atSignAtTheEnd", "text@", "text@", "text@", "text@"},
        FilterCase{"lowerCaseDigits", "@X0a @Xab @X1e", "@X0a @Xab @X1e", "@X0a @Xab @X1e",
                   "@X0a @Xab @X1e"},
        FilterCase{"lowerCaseX", "@x0E", "@x0E", "@x0E", "@x0E"},
        FilterCase{"nonHexDigits", "@X0g @Xz1 @XG0 @X 1", "@X0g @Xz1 @XG0 @X 1",
                   "@X0g @Xz1 @XG0 @X 1", "@X0g @Xz1 @XG0 @X 1"},
        FilterCase{"codeRightAfterAFailedOne", "@@X0C@X@X0C@X1@X0C",
                   "@" + kLightRed + "@X" + kLightRed + "@X1" + kLightRed + kReset, "@@X@X1",
                   "@" + kLightRed + "@X" + kLightRed + "@X1" + kLightRed},
        FilterCase{"pcCharactersInUtf8ForTheTerminalAndAsTheyAreInAFile",
                   "\xC9\xCD\xBB \xB0\xB1\xB2\xDB \x80\x9E\xE1\xE6\xFF", "╔═╗ ░▒▓█ Ç₧ßµ\u00A0",
                   "╔═╗ ░▒▓█ Ç₧ßµ\u00A0", "\xC9\xCD\xBB \xB0\xB1\xB2\xDB \x80\x9E\xE1\xE6\xFF"},
        FilterCase{"pcCharacterEndsAnUnfinishedCode", "@X\xB3@X0\xC4", "@X│@X0─", "@X│@X0─",
                   "@X\xB3@X0\xC4"},
        FilterCase{"colourAndTextOfTheConsoleSequencesKept", "\x1b[1;31mred@X1Eblue\r\n",
                   "\x1b[1;31mred" + kYellowOnBlue + "blue\r\n" + kReset, "redblue\r\n",
                   "\x1b[1;31mred" + kYellowOnBlue + "blue\r\n"},
        FilterCase{"colourCodeInsideASequenceBreaksItOff", "\x1b[3@X1E1m",
                   "←[3" + kYellowOnBlue + "1m" + kReset, "←[31m",
                   "\x1b[3" + kYellowOnBlue + "1m"}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

struct HostileCase {
  const char* name;
  std::string input;
  std::string terminal;  // what the user's terminal gets, with colours
  std::string plain;     // and with --plain
};

void PrintTo(const HostileCase& hostileCase, std::ostream* out) {
  *out << hostileCase.name;
}

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, ReachesTheTerminalOnlyAsGlyphsAndCheckedSequences) {
  expectSameWhereverCut(OutputMode::Terminal, GetParam().input, GetParam().terminal);
  expectSameWhereverCut(OutputMode::Plain, GetParam().input, GetParam().plain);
}

// An ANSI file goes to a BBS that shows the display file's bytes anyway.
TEST_P(HostileInput, IsKeptByteForByteInAnAnsiFile) {
  expectSameWhereverCut(OutputMode::AnsiFile, GetParam().input, GetParam().input);
}

// The rows of an 80-column screen for a line of glyphs in UTF-8: a row of the last column is
// followed by the next at once, so a line of 80 is followed by an empty row.
void addScreenRows(std::vector<std::string>& rows, std::string_view line) {
  rows.emplace_back();
  int columns = 0;
  for (std::size_t at = 0; at < line.size(); ++at) {
    rows.back() += line[at];
    bool lastByteOfGlyph = at + 1 == line.size() || (line[at + 1] & 0xC0) != 0x80;
    if (lastByteOfGlyph && ++columns % 80 == 0) rows.emplace_back();
  }
}

// The rows a page shows for text that moves the cursor only to new lines; nothing for any other.
std::optional<std::vector<std::string>> rowsOfPlainText(std::string_view plain) {
  if (plain.find_first_of("\x1b\t\b") != std::string_view::npos) return std::nullopt;
  std::vector<std::string> rows;
  for (std::size_t end; (end = plain.find("\r\n")) != std::string_view::npos;
       plain.remove_prefix(end + 2)) {
    addScreenRows(rows, plain.substr(0, end));
  }
  addScreenRows(rows, plain);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

TEST_P(HostileInput, ReachesThePageOnlyAsTextWhereverCut) {
  std::string page = filtered(OutputMode::HtmlPage, {GetParam().input});
  page_reader::ReadPage read = page_reader::readPage(page);
  EXPECT_EQ(read.error, "");
  if (auto rows = rowsOfPlainText(GetParam().plain)) {
    EXPECT_EQ(read.texts(), *rows);
  }
  expectSameWhereverCut(OutputMode::HtmlPage, GetParam().input, page);
}

#if ATXCAT_BROWSER_TESTS
// The start tags of a DOM as Chromium writes it out: its text and attributes are escaped, so every
// "<" begins a tag.
std::vector<std::string> startTags(const std::string& dom) {
  std::vector<std::string> tags;
  for (std::size_t at = dom.find('<'); at != std::string::npos; at = dom.find('<', at + 1)) {
    if (dom.compare(at, 2, "</") == 0 || dom.compare(at, 2, "<!") == 0) continue;
    tags.push_back(dom.substr(at, dom.find('>', at) + 1 - at));
  }
  return tags;
}

// A browser's parser, not ours, reads the page: its DOM holds the converter's elements alone.
TEST_P(HostileInput, GivesTheBrowserOnlyTheConvertersElements) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  }
  std::random_device random;
  fs::path directory = fs::temp_directory_path() / ("atxcat-dom-" + std::to_string(random()));
  fs::create_directory(directory);
  std::ofstream(directory / "page.html", std::ios::binary)
      << filtered(OutputMode::HtmlPage, {GetParam().input});
  std::string command = "cd '" + directory.string() +
                        "' && HOME=. chromium --headless --no-sandbox --disable-gpu "
                        "--user-data-dir=profile --dump-dom file://" +
                        (directory / "page.html").string() + " > dom 2> /dev/null";
  int status = std::system(command.c_str());
  std::ifstream in(directory / "dom", std::ios::binary);
  std::ostringstream dom;
  dom << in.rdbuf();
  fs::remove_all(directory);
  ASSERT_EQ(status, 0) << command;

  const std::regex converters(
      "<(html|head|title|style|body|pre)>|<meta charset=\"utf-8\">|"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">|"
      "<span class=\"(b[1-9a-f]( f[0-9a-f])?|f[0-9a-f])\">|<br class=\"s\">");
  std::vector<std::string> tags = startTags(dom.str());
  EXPECT_GE(tags.size(), 8u) << dom.str();
  for (const std::string& tag : tags) EXPECT_TRUE(std::regex_match(tag, converters)) << tag;
}
#endif  // ATXCAT_BROWSER_TESTS

std::string repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// A case with one expectation shows the same with and without colours. The PC screen shows ESC
// as "←" and BEL as "•".
HostileCase same(const char* name, std::string input, std::string terminal) {
  return {name, input, terminal, terminal};
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, HostileInput,
    ::testing::Values(
        same("windowTitle", "\x1b]0;owned\x07text", "←]0;owned•text"),
        same("clipboardWrite", "\x1b]52;c;cm0gLXJm\x1b\\", "←]52;c;cm0gLXJm←\\"),
        same("deviceControlString", "\x1bP$q m\x1b\\", "←P$q m←\\"),
        same("reportsThatMakeTheTerminalType", "\x1b[6n\x1b[21t", "←[6n←[21t"),
        same("privateModes", "\x1b[?1049h\x1b[>c", "←[?1049h←[>c"),
        same("coloursBeyondThePcConsole", "\x1b[38;5;196m\x1b[91m\x1b[3m", "←[38;5;196m←[91m←[3m"),
        same("hugeParameters", "\x1b[99999999999999999999A\x1b[1000C",
             "←[99999999999999999999A←[1000C"),
        same("largestParameterAllowed", "\x1b[999C", "\x1b[999C"),
        same("seventeenParameters", "\x1b[" + repeated("1;", 16) + "1m",
             "←[" + repeated("1;", 16) + "1m"),
        HostileCase{"sixteenParametersAllowed", "\x1b[" + repeated("1;", 15) + "1m",
                    "\x1b[" + repeated("1;", 15) + "1m" + kReset, ""},
        same("sequenceLongerThanAnyAllowed", "\x1b[" + repeated(";", 200) + "m",
             "←[" + repeated(";", 200) + "m"),
        same("sequenceCutOffAtTheEnd", "text\x1b[3", "text←[3"),
        same("escapeAtTheEnd", "text\x1b", "text←"),
        same("nulInsideASequence", std::string("\x1b[3\0001mtext", 10), "←[3 1mtext"),
        HostileCase{"escapeInsideASequence", "\x1b[3\x1b[31mred", "←[3\x1b[31mred" + kReset,
                    "←[3red"},
        same("markupForAPage", "<script>alert('x')</script> &amp; \"q\" &#60;",
             "<script>alert('x')</script> &amp; \"q\" &#60;"),
        same("controlBytesAsTheirGlyphs", std::string("\x00\x07\x1a\x7f\x9b\x9d", 6), " •→⌂¢¥"),
        same("lineEndsTabsAndBackspacesMoveTheCursor", "a\tb\bc\r\n", "a\tb\bc\r\n"),
        HostileCase{
            "consoleSequencesCheckedAndWrittenAfresh",
            "\x1b[A\x1b[0;0f\x1b[5;10H\x1b[2J\x1b[K\x1b[1K\x1b[s\x1b[u\x1b[m",
            "\x1b[1A\x1b[1;1H\x1b[5;10H\x1b[2J\x1b[H\x1b[0K\x1b[1K\x1b[s\x1b[u\x1b[0m" + kReset,
            "\x1b[1A\x1b[1;1H\x1b[5;10H\x1b[2J\x1b[H\x1b[0K\x1b[1K\x1b[s\x1b[u"},
        same("consoleSequencesWithWrongParameters", "\x1b[1;2A\x1b[1;2;3H\x1b[3J\x1b[1s\x1b[5;1X",
             "←[1;2A←[1;2;3H←[3J←[1s←[5;1X")),
    [](const auto& paramInfo) { return paramInfo.param.name; });

TEST(ColourCodes, AFileEndingInsideACodeOrASequenceDoesNotCarryItIntoTheNext) {
  ColourCodeFilter filter(OutputMode::Terminal);
  std::string out = filter.feed("@X1");
  out += filter.endOfFile();
  out += filter.feed("E\x1b[3");
  out += filter.endOfFile();
  out += filter.feed("1m");
  out += filter.endOfFile();
  EXPECT_EQ(out, "@X1E←[31m");
  EXPECT_EQ(filter.endOfOutput(), "");
}

constexpr std::array<OutputMode, 4> kModes = {OutputMode::Terminal, OutputMode::Plain,
                                              OutputMode::AnsiFile, OutputMode::HtmlPage};

// What the filter gives with every byte taken on its own, the measure of the bulk path.
std::string byteAtATime(OutputMode mode, std::string_view input, const std::string& title = {}) {
  ColourCodeFilter filter(mode, title);
  std::string out = filter.feedByteAtATime(input);
  out += filter.endOfFile();
  return out + filter.endOfOutput();
}

// The bulk path's output for the input fed in pieces that end at the cuts, in order.
std::string inPieces(OutputMode mode, std::string_view input,
                     const std::vector<std::size_t>& cuts) {
  ColourCodeFilter filter(mode);
  std::string out;
  std::size_t begin = 0;
  for (std::size_t cut : cuts) {
    out += filter.feed(input.substr(begin, cut - begin));
    begin = cut;
  }
  out += filter.feed(input.substr(begin));
  out += filter.endOfFile();
  return out + filter.endOfOutput();
}

// What makes the bulk path leave a run of plain text: codes whole, cut off and false, the
// console's sequences, good and bad, control bytes, the PC's upper half, the characters markup
// gives a meaning to, and plain text as long as a row of the screen and around it.
std::vector<std::string> piecesOfDisplayText() {
  using namespace std::string_literals;
  std::vector<std::string> pieces = {"@",       "@X",         "@X1",      "@X1E",
                                     "@X00",    "@XFF",       "@X0a",     "@x0E",
                                     "@@X0C",   "\x1b",       "\x1b[",    "\x1b[1;31m",
                                     "\x1b[2J", "\x1b[5;10H", "\x1b[K",   "\x1b[s",
                                     "\x1b[u",  "\x1b[?25l",  "\x1b]0;t", "\x1b[3@X1E1m",
                                     "\r\n",    "\n",         "\r",       "\t",
                                     "\b",      "\0"s,        "\x07",     "\x1a",
                                     "\x7f",    "\x80",       "\xb0\xb1", "\xc9\xcd\xbb",
                                     "\xff",    "<",          ">",        "&",
                                     "\"",      "'",          "0",        "F",
                                     ";",       "m",          "word ",    "  "};
  for (std::size_t length = 79; length <= 81; ++length) pieces.emplace_back(length, 'x');
  return pieces;
}

const std::vector<std::string> kPiecesOfDisplayText = piecesOfDisplayText();

std::string randomText(std::mt19937& random, std::size_t pieces,
                       const std::vector<std::string>& from) {
  std::uniform_int_distribution<std::size_t> piece(0, from.size());
  std::uniform_int_distribution<int> byte(0, 255);
  std::string text;
  for (std::size_t count = 0; count < pieces; ++count) {
    std::size_t drawn = piece(random);
    // One draw in every few is any byte at all.
    text += drawn < from.size() ? from[drawn] : std::string(1, static_cast<char>(byte(random)));
  }
  return text;
}

std::string randomDisplayText(std::mt19937& random, std::size_t pieces) {
  return randomText(random, pieces, kPiecesOfDisplayText);
}

// Lines without the console's sequences, which move the cursor up: they scroll the screen.
std::string randomLines(std::mt19937& random, std::size_t lines) {
  std::vector<std::string> pieces;
  std::ranges::copy_if(kPiecesOfDisplayText, std::back_inserter(pieces),
                       [](const std::string& piece) { return !piece.starts_with('\x1b'); });
  std::string text;
  for (std::size_t line = 0; line < lines; ++line) text += randomText(random, 6, pieces) + "\r\n";
  return text;
}

bool isPlainText(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7F && byte != '@';
}

// Where a piece may end and show a fault of the bulk path: inside a run of plain bytes, on both
// sides of a byte of 0x80 or above and of a control byte, and right after each "@".
std::vector<std::size_t> faultProneCuts(std::string_view input) {
  std::vector<std::size_t> cuts;
  auto cutAt = [&](std::size_t at) {
    if (at > 0 && at < input.size() && (cuts.empty() || cuts.back() < at)) cuts.push_back(at);
  };
  for (std::size_t at = 0; at < input.size(); ++at) {
    auto byte = static_cast<unsigned char>(input[at]);
    bool plainRunGoesOn =
        at > 0 && isPlainText(byte) && isPlainText(static_cast<unsigned char>(input[at - 1]));
    if (plainRunGoesOn || !isPlainText(byte)) cutAt(at);
    if (!isPlainText(byte)) cutAt(at + 1);
  }
  return cuts;
}

// Pieces of random lengths, from one byte to a few dozen.
std::vector<std::size_t> randomCuts(std::mt19937& random, std::size_t size) {
  std::uniform_int_distribution<std::size_t> length(1, 48);
  std::vector<std::size_t> cuts;
  for (std::size_t at = length(random); at < size; at += length(random)) cuts.push_back(at);
  return cuts;
}

// Every mode, on random display text: fed whole, cut in two at every place, and cut at once at
// every place where the bulk path could go wrong, it gives what the byte-at-a-time path gives.
TEST(TheBulkPath, GivesWhatTheByteAtATimePathGivesWhereverRandomTextIsCut) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 random(seed);
    std::string input = randomDisplayText(random, 40);
    for (OutputMode mode : kModes) {
      std::string expected = byteAtATime(mode, input);
      ASSERT_EQ(inPieces(mode, input, {}), expected) << "seed " << seed;
      ASSERT_EQ(inPieces(mode, input, faultProneCuts(input)), expected) << "seed " << seed;
      for (std::size_t cut = 1; cut < input.size(); ++cut) {
        ASSERT_EQ(inPieces(mode, input, {cut}), expected) << "seed " << seed << ", cut at " << cut;
      }
    }
  }
}

// Texts of several screens, so that rows scroll off the page's screen, which end in plain lines,
// so that the last rows scroll off inside a run of text.
TEST(TheBulkPath, GivesWhatTheByteAtATimePathGivesOnTextsOfSeveralScreens) {
  for (unsigned seed = 1; seed <= 16; ++seed) {
    std::mt19937 random(seed);
    std::string input =
        randomDisplayText(random, 600) + randomLines(random, 30) + "last\r\nlines\r\n";
    for (OutputMode mode : kModes) {
      std::string expected = byteAtATime(mode, input);
      ASSERT_EQ(inPieces(mode, input, {}), expected) << "seed " << seed;
      ASSERT_EQ(inPieces(mode, input, faultProneCuts(input)), expected) << "seed " << seed;
      ASSERT_EQ(inPieces(mode, input, randomCuts(random, input.size())), expected)
          << "seed " << seed;
    }
  }
}

// Runs of the built command in a directory of their own.
class AtxcatRuns : public ::testing::Test {
 protected:
  AtxcatRuns() {
    std::random_device random;
    directory_ = fs::temp_directory_path() / ("atxcat-test-" + std::to_string(random()));
    fs::create_directory(directory_);
  }
  ~AtxcatRuns() override { fs::remove_all(directory_); }

  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(directory_ / name, std::ios::binary) << bytes;
  }

  std::string readFile(const std::string& name) {
    std::ifstream in(directory_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // Runs atxcat with the arguments and the named file (or nothing) on standard input.
  void run(const std::string& arguments, const std::string& input = "/dev/null") {
    runCommand("'" ATXCAT_BINARY "' " + arguments, input);
  }

  // Runs atxcat with a terminal for its standard input, output and error, which the standard
  // output then holds.
  void runOnATerminal(const std::string& arguments) {
    runCommand("script -qec \"'" ATXCAT_BINARY "' " + arguments + "\" /dev/null", "/dev/null");
  }

  // Runs atxcat as run does, then closes the descriptor that the shell's redirection names
  // ("<&-", ">&-" or "2>&-"), as a scheduler may start it.
  void runWithClosed(const std::string& arguments, const std::string& closing) {
    runCommand("'" ATXCAT_BINARY "' " + arguments, "/dev/null", closing);
  }

  // Every name in the directory, with the bytes of each file.
  std::map<std::string, std::string> directoryContents() {
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_)) {
      contents[entry.path().filename().string()] = readFile(entry.path().filename().string());
    }
    return contents;
  }

  const fs::path& directory() const { return directory_; }

  std::string standardOutput;
  std::string standardError;
  int exitStatus = -1;

 private:
  void runCommand(const std::string& command, const std::string& input,
                  const std::string& closing = "") {
    std::string line = "cd '" + directory_.string() + "' && " + command + " < " + input +
                       " > out 2> err " + closing + "; echo $? > status";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
    standardOutput = readFile("out");
    standardError = readFile("err");
    exitStatus = std::stoi(readFile("status"));
  }

  fs::path directory_;
};

// Seven bytes a piece: read blocks of any power-of-two size cut some code in two.
const std::string kLongBulletin = repeated("@X1Eab\xB0\r\n", 3000);
const std::string kLongShown = repeated(classic("1E") + "ab░\r\n", 3000) + kReset;

TEST_F(AtxcatRuns, ShowAFileNamedOrOnStandardInputInEachMode) {
  writeFile("bulletin.bbs", kLongBulletin);

  run("bulletin.bbs");
  EXPECT_EQ(standardOutput, kLongShown);
  EXPECT_EQ(standardError, "");
  EXPECT_EQ(exitStatus, 0);

  run("", "bulletin.bbs");
  EXPECT_EQ(standardOutput, kLongShown);
  EXPECT_EQ(exitStatus, 0);

  run("--plain -", "bulletin.bbs");
  EXPECT_EQ(standardOutput, repeated("ab░\r\n", 3000));
  EXPECT_EQ(exitStatus, 0);

  run("--ansi bulletin.bbs");
  EXPECT_EQ(standardOutput, repeated(classic("1E") + "ab\xB0\r\n", 3000));
  EXPECT_EQ(standardError, "");
  EXPECT_EQ(exitStatus, 0);
}

TEST_F(AtxcatRuns, GoOnPastAFileThatCannotBeReadAndFail) {
  writeFile("first.bbs", "@X0Cone\r\n");
  writeFile("second.bbs", "two\r\n");

  run("first.bbs missing.bbs second.bbs .");
  EXPECT_EQ(standardOutput, classic("0C") + "one\r\ntwo\r\n" + kReset);
  EXPECT_EQ(standardError,
            "atxcat: missing.bbs: cannot open: No such file or directory\n"
            "atxcat: .: cannot read: Is a directory\n");
  EXPECT_EQ(exitStatus, 1);
}

TEST_F(AtxcatRuns, HelpAndVersion) {
  run("--help");
  EXPECT_TRUE(standardOutput.starts_with(kUsage));
  for (const char* option : {"--ansi ", "--plain ", "--html ", "--title TITLE", "-o PAGE "}) {
    EXPECT_NE(standardOutput.find("\n  " + std::string(option)), std::string::npos) << option;
  }
  EXPECT_EQ(standardError, "");
  EXPECT_EQ(exitStatus, 0);

  run("--version");
  EXPECT_EQ(standardOutput, "atxcat (parmoden) " ATXCAT_VERSION "\n");
  EXPECT_EQ(exitStatus, 0);
}

TEST_F(AtxcatRuns, ACommandLineThatCannotBeRunGivesTheUsageAndStatusTwo) {
  writeFile("bulletin.bbs", "@X0Cone\r\n");
  for (auto [arguments, mistake] : {
           std::pair{"--colour bulletin.bbs", "unknown option '--colour'"},
           std::pair{"-p bulletin.bbs", "unknown option '-p'"},
           std::pair{"--ansi --plain bulletin.bbs", "--ansi and --plain exclude each other"},
           std::pair{"--plain --ansi bulletin.bbs", "--ansi and --plain exclude each other"},
           std::pair{"--help --bogus", "unknown option '--bogus'"},
           std::pair{"--html --ansi bulletin.bbs", "--ansi and --html exclude each other"},
           std::pair{"--plain --html bulletin.bbs", "--plain and --html exclude each other"},
           std::pair{"--html bulletin.bbs -o", "-o needs a value"},
           std::pair{"--html --title", "--title needs a value"},
           std::pair{"-o page.html bulletin.bbs", "--title and -o go with --html"},
           std::pair{"--ansi --title Bulletin bulletin.bbs", "--title and -o go with --html"},
       }) {
    run(arguments);
    EXPECT_EQ(standardOutput, "") << arguments;
    EXPECT_EQ(standardError, std::string("atxcat: ") + mistake + "\n" + kUsage +
                                 "Try 'atxcat --help' for more information.\n")
        << arguments;
    EXPECT_EQ(exitStatus, 2) << arguments;
    EXPECT_EQ(directoryContents().count("page.html"), 0u) << arguments;
  }
}

TEST_F(AtxcatRuns, AnAnsiFileIsNotWrittenToATerminal) {
  writeFile("hostile.bbs", "\x1b]0;owned\x07");

  runOnATerminal("--ansi hostile.bbs");
  EXPECT_EQ(standardOutput,
            "atxcat: --ansi writes a file, not to a terminal: redirect standard output\r\n");
  EXPECT_EQ(exitStatus, 1);

  runOnATerminal("hostile.bbs");
  EXPECT_EQ(standardOutput, "←]0;owned•");
  EXPECT_EQ(exitStatus, 0);
}

// Started with a standard descriptor closed, atxcat still finds reading or writing there refused
// and says so, and no file is written or left behind: the file it shows is not standard output.
TEST_F(AtxcatRuns, AClosedStandardDescriptorIsStillRefusedAndNoFileIsWritten) {
  writeFile("bulletin.bbs", kLongBulletin);
  struct ClosedCase {
    const char* closing;
    const char* arguments;
    std::string shown;
    std::string report;
  };
  for (const ClosedCase& closed : {
           ClosedCase{"<&-", "bulletin.bbs -", kLongShown,
                      "atxcat: standard input: cannot read: Bad file descriptor\n"},
           ClosedCase{">&-", "bulletin.bbs", "", "atxcat: cannot write to standard output\n"},
           ClosedCase{"2>&-", "bulletin.bbs missing.bbs", kLongShown, ""},
       }) {
    runWithClosed(closed.arguments, closed.closing);
    EXPECT_EQ(standardOutput, closed.shown) << closed.closing;
    EXPECT_EQ(standardError, closed.report) << closed.closing;
    EXPECT_EQ(exitStatus, 1) << closed.closing;
    EXPECT_EQ(directoryContents(),
              (std::map<std::string, std::string>{{"bulletin.bbs", kLongBulletin},
                                                  {"err", standardError},
                                                  {"out", standardOutput},
                                                  {"status", "1\n"}}))
        << closed.closing;
  }
}

TEST_F(AtxcatRuns, WriteAPageOfTheFilesWithTheirNamesOrAGivenTitle) {
  writeFile("first.bbs", "@X1E<first>\r\n");
  writeFile("second.bbs", "@X0C\xB0 second & last\r\n");

  run("--html first.bbs second.bbs");
  page_reader::ReadPage read = page_reader::readPage(standardOutput);
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.title, "first.bbs, second.bbs");
  EXPECT_EQ(read.texts(), (std::vector<std::string>{"<first>", "░ second & last"}));
  EXPECT_EQ(standardError, "");
  EXPECT_EQ(exitStatus, 0);

  run("--html --title 'Last mail runs' -", "first.bbs");
  EXPECT_EQ(page_reader::readPage(standardOutput).title, "Last mail runs");
  run("--html", "first.bbs");
  EXPECT_EQ(page_reader::readPage(standardOutput).title, "standard input");
  // A web page does not show where the file lies on the BBS.
  run("--html \"$PWD/first.bbs\"");
  EXPECT_EQ(page_reader::readPage(standardOutput).title, "first.bbs");
}

// The page is renamed over the old one once whole, so no half page is ever served and nothing is
// left beside it; it is made as the shell makes a file, for a web server to read.
TEST_F(AtxcatRuns, ReplaceAPageOnlyWithAWholeOne) {
  writeFile("bulletin.bbs", kLongBulletin);
  writeFile("page.html", "old page");

  run("--html -o page.html bulletin.bbs");
  EXPECT_EQ(standardOutput, "");
  EXPECT_EQ(standardError, "");
  EXPECT_EQ(exitStatus, 0);
  std::string page = readFile("page.html");
  run("--html bulletin.bbs");
  EXPECT_EQ(page, standardOutput);
  EXPECT_EQ(page_reader::readPage(page).rows.size(), 3000u);
  EXPECT_EQ(fs::status(directory() / "page.html").permissions(),
            fs::status(directory() / "out").permissions());

  writeFile("page.html", "old page");
  run("--html -o page.html bulletin.bbs missing.bbs");
  EXPECT_EQ(standardError,
            "atxcat: missing.bbs: cannot open: No such file or directory\n"
            "atxcat: page.html: left as it was\n");
  EXPECT_EQ(exitStatus, 1);
  EXPECT_EQ(directoryContents(),
            (std::map<std::string, std::string>{{"bulletin.bbs", kLongBulletin},
                                                {"err", standardError},
                                                {"out", ""},
                                                {"page.html", "old page"},
                                                {"status", "1\n"}}));

  // The new file's drawn name is not named: the page and its directory are.
  run("--html -o missing/page.html bulletin.bbs");
  EXPECT_EQ(standardError,
            "atxcat: missing/page.html: cannot make the new page in its directory missing: No "
            "such file or directory\n");
  EXPECT_EQ(exitStatus, 1);
}

// A file whose read blocks, of any power of two from 4 KiB to 64 KiB, each end inside what the
// bulk path must carry into the next: a code after its "@", "@X" or first digit, a sequence after
// its ESC or "ESC [", a run of bytes of the PC's upper half, a run of plain text.
std::string fileCutAtItsBlockEdges() {
  constexpr std::size_t kBlock = 4096;
  const std::vector<std::pair<std::string, std::size_t>> kEdges = {
      {"@X1E", 1},         {"@X1E", 2},    {"@X1E", 3}, {"\x1b[1;31m", 1}, {"\x1b[1;31m", 2},
      {"\xb0\xb1\xb2", 1}, {"Netmail", 3}, {"@X0", 3},  {"@@X0C", 1}};
  std::mt19937 random(1996);
  std::string file;
  for (std::size_t block = 1; block <= 64; ++block) {
    const auto& [edge, cut] = kEdges[block % kEdges.size()];
    std::size_t before = block * kBlock - cut;
    while (file.size() < before) file += randomDisplayText(random, 8);
    file.resize(before, ' ');
    file += edge;
  }
  return file;
}

TEST_F(AtxcatRuns, ShowAFileAsTheByteAtATimePathDoesWhereverItsReadsEnd) {
  std::string file = fileCutAtItsBlockEdges();
  writeFile("edges.bbs", file);
  for (auto [options, mode] :
       {std::pair{"", OutputMode::Terminal}, std::pair{"--plain ", OutputMode::Plain},
        std::pair{"--ansi ", OutputMode::AnsiFile}, std::pair{"--html ", OutputMode::HtmlPage}}) {
    run(std::string(options) + "edges.bbs");
    EXPECT_EQ(exitStatus, 0) << options;
    EXPECT_TRUE(standardOutput == byteAtATime(mode, file, "edges.bbs")) << options;
  }
}

TEST_F(AtxcatRuns, AFileNamedLikeAnOptionAfterTheEndOfOptions) {
  writeFile("--plain", "@X0Cone");
  run("-- --plain");
  EXPECT_EQ(standardOutput, classic("0C") + "one" + kReset);
  EXPECT_EQ(exitStatus, 0);
}

}  // namespace
}  // namespace parmoden::atxcat
