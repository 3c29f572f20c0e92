// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace parmoden::atxcat {

void PrintTo(const Request& request, std::ostream* out) {
  *out << "command " << static_cast<int>(request.command) << ", mode "
       << static_cast<int>(request.mode) << ", files " << ::testing::PrintToString(request.files)
       << ", title " << request.title.value_or("none") << ", page "
       << request.page.value_or("none");
}

namespace {

Request showing(OutputMode mode, std::vector<std::string> files) {
  return Request{.mode = mode, .files = std::move(files)};
}

// What each argument is taken for: an option, the value of the one before it, or a file.
TEST(CommandLine, EachArgumentIsAnOptionItsValueOrAFile) {
  struct Case {
    std::vector<std::string_view> arguments;
    Request request;
  };
  const OutputMode terminal = OutputMode::Terminal;
  for (const Case& c : {
           Case{{}, showing(terminal, {"-"})},
           Case{{"a.bbs", "-", "b.bbs"}, showing(terminal, {"a.bbs", "-", "b.bbs"})},
           Case{{"--plain", "--plain", "a.bbs"}, showing(OutputMode::Plain, {"a.bbs"})},
           Case{{"a.bbs", "--ansi"}, showing(OutputMode::AnsiFile, {"a.bbs"})},
           Case{{"--", "--plain", "-x"}, showing(terminal, {"--plain", "-x"})},
           Case{{"--", "--"}, showing(terminal, {"--"})},
           Case{
               {"--html", "--title", "--", "-o", "--plain"},
               Request{
                   .mode = OutputMode::HtmlPage, .files = {"-"}, .title = "--", .page = "--plain"}},
           Case{{"--title", "First", "--html", "--title", "Second"},
                Request{.mode = OutputMode::HtmlPage, .files = {"-"}, .title = "Second"}},
           Case{{"--version", "--help"}, Request{.command = Command::Help, .files = {"-"}}},
           Case{{"--version", "a.bbs"}, Request{.command = Command::Version, .files = {"a.bbs"}}},
       }) {
    CommandLine commandLine = readCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<Request>(commandLine))
        << ::testing::PrintToString(c.arguments) << std::get<Refusal>(commandLine).text;
    EXPECT_EQ(std::get<Request>(commandLine), c.request) << ::testing::PrintToString(c.arguments);
  }
}

// The first mistake is named, before --help; the whole text is the binary's test.
TEST(CommandLine, TheRefusalNamesTheFirstMistake) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string mistake;
  };
  for (const Case& c : {
           Case{{"--bogus", "--ansi", "--plain"}, "atxcat: unknown option '--bogus'"},
           Case{{"--ansi", "--plain", "--bogus"}, "atxcat: --ansi and --plain exclude each other"},
           Case{{"--help", "--title=x"}, "atxcat: unknown option '--title=x'"},
           Case{{"--html", "--html", "--plain"}, "atxcat: --plain and --html exclude each other"},
           Case{{"--title", "x", "a.bbs"}, "atxcat: --title and -o go with --html"},
           Case{{"--html", "-o"}, "atxcat: -o needs a value"},
       }) {
    CommandLine commandLine = readCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<Refusal>(commandLine))
        << ::testing::PrintToString(c.arguments);
    const std::string& text = std::get<Refusal>(commandLine).text;
    EXPECT_EQ(text.substr(0, text.find('\n')), c.mistake) << ::testing::PrintToString(c.arguments);
  }
}

// The help is made from the options' one list, and must read as it always has.
TEST(CommandLine, TheHelpListsEachOptionWithItsTextAtOneColumn) {
  EXPECT_EQ(helpText(),
            R"(Usage: atxcat [--ansi | --plain | --html [--title TITLE] [-o PAGE]] [FILE]...

Shows display files with "@X" colour codes as a caller sees them: each valid code
becomes its colour, every other byte shows as it stands, in the PC character set.
The PC console's escape sequences (colours, cursor movement, erasing) are checked and
shown; any other control byte or sequence shows as the PC's glyph for it.
With no FILE, or when FILE is -, reads standard input.

  --ansi     write a classic ANSI file instead: the bytes as they are, each colour
             as an ANSI sequence (atxcat --ansi bulletin.bbs > bulletin.ans)
  --plain    leave the colours out
  --html     write a web page instead: the text as text, in the PC's characters and
             colours on its 80-column screen, with nothing fetched from elsewhere
             (atxcat --html -o bulletin.html bulletin.bbs)
  --title TITLE
             the page's title, instead of the files' names
  -o PAGE    write the page beside PAGE and rename it over PAGE once whole, so that
             a web server never serves part of one; PAGE stays as it was when a
             file cannot be read
  --help     show this help and exit
  --version  show the version and exit

Exit status: 0 when every file was shown; 1 when a file could not be read,
standard output could not be written, or --ansi would write to a terminal;
2 for a command line that cannot be run.
)");
}

}  // namespace
}  // namespace parmoden::atxcat
