// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "run/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace parmoden::run {

void PrintTo(const Request& request, std::ostream* out) {
  *out << "command " << static_cast<int>(request.command) << ", exactlyOnce "
       << request.options.exactlyOnce << ", verbose " << request.options.verbose << ", keepRuns "
       << (request.options.keepRuns ? std::to_string(*request.options.keepRuns) : "none");
}

namespace {

// The request the arguments make, or nothing when they are refused.
std::optional<Request> requestOf(const std::vector<std::string_view>& arguments) {
  CommandLine commandLine = readCommandLine(arguments);
  if (const Request* request = std::get_if<Request>(&commandLine)) return *request;
  return std::nullopt;
}

// The first line of the refusal, or nothing when the arguments are taken.
std::optional<std::string> refusalOf(const std::vector<std::string_view>& arguments) {
  CommandLine commandLine = readCommandLine(arguments);
  const Refusal* refusal = std::get_if<Refusal>(&commandLine);
  if (!refusal) return std::nullopt;
  return refusal->text.substr(0, refusal->text.find('\n'));
}

constexpr std::size_t kLargestCount = 18446744073709551615u;

Request runWith(RunOptions options) {
  return Request{Command::Run, options};
}

TEST(CommandLine, TheFirstCommandDecidesWithTheOptionsGivenBeforeTheEndOfOptions) {
  struct Case {
    std::vector<std::string_view> arguments;
    Request request;
  };
  const RunOptions exactlyOnce{.exactlyOnce = true};
  for (const Case& c : {
           Case{{}, {}},
           Case{{"3"}, {}},
           Case{{"check", "node7"}, {}},
           Case{{"--check"}, {Command::Check, {}}},
           Case{{"7", "--check"}, {Command::Check, {}}},
           Case{{"--check", "--check"}, {Command::Check, {}}},
           Case{{"--help", "--check"}, {Command::Help, {}}},
           Case{{"--version", "--help"}, {Command::Version, {}}},
           Case{{"--", "-x"}, {}},
           Case{{"--", "--check"}, {}},
           Case{{"--check", "--", "--help"}, {Command::Check, {}}},
           Case{{"--version", "--", "-x"}, {Command::Version, {}}},
           Case{{"--exactly-once"}, runWith(exactlyOnce)},
           Case{{"--exactly-once", "--exactly-once"}, runWith(exactlyOnce)},
           Case{{"--exactly-once", "--check"}, {Command::Check, exactlyOnce}},
           Case{{"--check", "--exactly-once"}, {Command::Check, exactlyOnce}},
           Case{{"7", "--exactly-once"}, runWith(exactlyOnce)},
           Case{{"--", "--exactly-once"}, {}},
           Case{{"--verbose"}, runWith({.verbose = true})},
           Case{{"--verbose", "--verbose"}, runWith({.verbose = true})},
           Case{{"7", "--exactly-once", "--verbose"},
                runWith({.exactlyOnce = true, .verbose = true})},
           Case{{"--", "--verbose"}, {}},
       }) {
    EXPECT_EQ(requestOf(c.arguments), c.request) << ::testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, KeepRunsTakesACountOfItsOwnOrAfterAnEqualsSignAndTheLastOneCounts) {
  struct Case {
    std::vector<std::string_view> arguments;
    Request request;
  };
  for (const Case& c : {
           Case{{"--keep-runs", "7"}, runWith({.keepRuns = 7})},
           Case{{"--keep-runs=7"}, runWith({.keepRuns = 7})},
           Case{{"--keep-runs", "1"}, runWith({.keepRuns = 1})},
           Case{{"--keep-runs", "007"}, runWith({.keepRuns = 7})},
           Case{{"--keep-runs", "3", "--exactly-once", "--check"},
                {Command::Check, {.exactlyOnce = true, .keepRuns = 3}}},
           Case{{"--exactly-once", "--keep-runs", "3", "node7"},
                runWith({.exactlyOnce = true, .keepRuns = 3})},
           Case{{"--keep-runs", "4", "2"}, runWith({.keepRuns = 4})},
           Case{{"--keep-runs", "1", "--help"}, {Command::Help, {.keepRuns = 1}}},
           Case{{"--keep-runs", "2", "--keep-runs=5"}, runWith({.keepRuns = 5})},
           Case{{"--keep-runs=5", "--keep-runs", "2"}, runWith({.keepRuns = 2})},
           Case{{"--keep-runs", "18446744073709551615"}, runWith({.keepRuns = kLargestCount})},
           Case{{"--", "--keep-runs", "0"}, {}},
           Case{{"--keep-runs", "3", "--", "--keep-runs", "x"}, runWith({.keepRuns = 3})},
       }) {
    EXPECT_EQ(requestOf(c.arguments), c.request) << ::testing::PrintToString(c.arguments);
  }
}

// The first mistake is named, so a mistyped option or count never runs the job nor trims.
TEST(CommandLine, TheRefusalNamesTheFirstMistake) {
  const std::string kCount = "parmoden: --keep-runs takes a whole number of mail runs from 1 up";
  const std::string kTooLarge =
      "parmoden: --keep-runs 18446744073709551616 is more mail runs than it can count: the "
      "largest count it takes is 18446744073709551615";
  struct Case {
    std::vector<std::string_view> arguments;
    std::string refusal;
  };
  for (const Case& c : {
           Case{{"-h"}, "parmoden: unknown option '-h'"},
           Case{{"-V"}, "parmoden: unknown option '-V'"},
           Case{{"-v"}, "parmoden: unknown option '-v'"},
           Case{{"--chek"}, "parmoden: unknown option '--chek'"},
           Case{{"--CHECK"}, "parmoden: unknown option '--CHECK'"},
           Case{{"--exactly"}, "parmoden: unknown option '--exactly'"},
           Case{{"-"}, "parmoden: unknown option '-'"},
           Case{{"--chek", "-h"}, "parmoden: unknown option '--chek'"},
           Case{{"--check", "-x"}, "parmoden: unknown option '-x'"},
           Case{{"--exactly-once", "-x"}, "parmoden: unknown option '-x'"},
           Case{{"7", "--check", "-"}, "parmoden: unknown option '-'"},
           Case{{"--check=1"}, "parmoden: unknown option '--check=1': '--check' takes no value"},
           Case{{"--verbose=1"},
                "parmoden: unknown option '--verbose=1': '--verbose' takes no value"},
           Case{{"--exactly-once="},
                "parmoden: unknown option '--exactly-once=': '--exactly-once' takes no value"},
           Case{{"--colour=9"}, "parmoden: unknown option '--colour=9'"},
           Case{{"--keep-run", "3"}, "parmoden: unknown option '--keep-run'"},
           Case{{"--keep-runs3"}, "parmoden: unknown option '--keep-runs3'"},
           Case{{"--bogus", "--keep-runs", "0"}, "parmoden: unknown option '--bogus'"},
           Case{{"--keep-runs"}, kCount},
           Case{{"--exactly-once", "--keep-runs"}, kCount},
           Case{{"--keep-runs", "0"}, kCount},
           Case{{"--keep-runs", "000"}, kCount},
           Case{{"--keep-runs=0"}, kCount},
           Case{{"--keep-runs", "-3"}, kCount},
           Case{{"--keep-runs", "+3"}, kCount},
           Case{{"--keep-runs", "3x"}, kCount},
           Case{{"--keep-runs", " 3"}, kCount},
           Case{{"--keep-runs", ""}, kCount},
           Case{{"--keep-runs="}, kCount},
           Case{{"--keep-runs==3"}, kCount},
           Case{{"--keep-runs", "--check"}, kCount},
           Case{{"--keep-runs", "--", "3"}, kCount},
           Case{{"--keep-runs", "3", "--keep-runs", "x"}, kCount},
           Case{{"--keep-runs", "0", "--bogus"}, kCount},
           Case{{"--keep-runs", "18446744073709551616"}, kTooLarge},
           Case{{"--keep-runs=18446744073709551616"}, kTooLarge},
       }) {
    EXPECT_EQ(refusalOf(c.arguments), c.refusal) << ::testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, TheRefusalEndsWithTheUsageAndWhereToReadMore) {
  EXPECT_EQ(std::get<Refusal>(readCommandLine(std::vector<std::string_view>{"--chek"})).text,
            "parmoden: unknown option '--chek'\n" + usageText() +
                "Try 'parmoden --help' for more information.\n");
}

// The usage and the help are made from the options' one list, and must read as they always have.
TEST(CommandLine, TheHelpListsEachOptionWithItsTextAtOneColumn) {
  EXPECT_EQ(
      helpText(),
      R"(Usage: parmoden [--exactly-once] [--keep-runs N] [--verbose] [--check | --help | --version]

Reads the toss/scan log named in PARMODEN.CFG (in the current directory) and appends
one colour-coded line per log line to the bulletin named there.

  --exactly-once  read only the log lines that no earlier run of this
                  configuration took, and append all of a run's lines or
                  none: a failed or killed run is taken back (keeps
                  PARMODEN.POS here and a journal beside the bulletin)
  --keep-runs N   after a good run, keep only the bulletin's last N mail
                  runs and the text before its first run; the older runs
                  are dropped (N from 1 up)
  --verbose       after a good run, say on standard error how many log lines
                  and bytes went from which log into which bulletin
  --check         show the fifteen configuration values and what a run would
                  meet; nothing is written (with --exactly-once: where the
                  next run starts in the log, and whether a run waits to be
                  taken back; with --exactly-once or --keep-runs N, whether
                  the journal, the record and the trim can be written, and
                  how many mail runs the next run drops)
  --help          show this help and exit
  --version       show the version and exit

Other arguments are ignored, and "--" ends the options.

Exit status: 0 after a good run, else the error number of its failure; with
--check, the error number a run would stop with, else 1 for warnings, else 0;
2 for an unknown option.
)");
}

}  // namespace
}  // namespace parmoden::run
