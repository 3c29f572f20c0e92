// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "run/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace parmoden::run {
namespace {

TEST(CommandLine, TheFirstOptionDecidesAndAnUnknownOneGetsTheUsage) {
  struct Case {
    std::vector<std::string_view> arguments;
    Command command;
  };
  for (const Case& c : {Case{{}, Command::Run},
                        Case{{"3"}, Command::Run},
                        Case{{"check", "node7"}, Command::Run},
                        Case{{"--check"}, Command::Check},
                        Case{{"7", "--check"}, Command::Check},
                        Case{{"--help", "--check"}, Command::Help},
                        Case{{"--version", "--help"}, Command::Version},
                        Case{{"-h"}, Command::Usage},
                        Case{{"-V"}, Command::Usage},
                        Case{{"--chek"}, Command::Usage},
                        Case{{"--check=1"}, Command::Usage},
                        Case{{"--CHECK"}, Command::Usage},
                        Case{{"-"}, Command::Usage},
                        Case{{"--check", "-x"}, Command::Usage},
                        Case{{"--", "-x"}, Command::Run},
                        Case{{"--", "--check"}, Command::Run},
                        Case{{"--version", "--", "-x"}, Command::Version},
                        Case{{"--exactly-once"}, Command::Run},
                        Case{{"--exactly-once", "--check"}, Command::Check},
                        Case{{"--exactly-once", "-x"}, Command::Usage}}) {
    EXPECT_EQ(commandFrom(c.arguments), c.command) << ::testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, ExactlyOnceGoesWithARunOrACheckUntilTheOptionsEnd) {
  struct Case {
    std::vector<std::string_view> arguments;
    bool exactlyOnce;
  };
  for (const Case& c :
       {Case{{}, false}, Case{{"--exactly-once"}, true}, Case{{"--check", "--exactly-once"}, true},
        Case{{"7", "--exactly-once"}, true}, Case{{"--", "--exactly-once"}, false},
        Case{{"--exactly"}, false}}) {
    EXPECT_EQ(exactlyOnceFrom(c.arguments), c.exactlyOnce) << ::testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, VerboseGoesWithARunUntilTheOptionsEnd) {
  struct Case {
    std::vector<std::string_view> arguments;
    bool verbose;
    Command command;
  };
  for (const Case& c :
       {Case{{}, false, Command::Run}, Case{{"--verbose"}, true, Command::Run},
        Case{{"7", "--exactly-once", "--verbose"}, true, Command::Run},
        Case{{"--", "--verbose"}, false, Command::Run},
        Case{{"--verbose=1"}, false, Command::Usage}, Case{{"-v"}, false, Command::Usage}}) {
    EXPECT_EQ(verboseFrom(c.arguments), c.verbose) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(commandFrom(c.arguments), c.command) << ::testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, TheRefusalNamesTheFirstOptionThatIsNoneOfOurs) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::optional<std::string_view> refused;
  };
  for (const Case& c :
       {Case{{}, std::nullopt}, Case{{"--exactly-once", "--check", "7"}, std::nullopt},
        Case{{"--chek", "-h"}, "--chek"}, Case{{"7", "--check", "-"}, "-"},
        Case{{"--", "-x"}, std::nullopt}, Case{{"--check=yes"}, "--check=yes"}}) {
    EXPECT_EQ(refusedOptionFrom(c.arguments), c.refused) << ::testing::PrintToString(c.arguments);
  }
  EXPECT_EQ(refusalText("--chek"), "parmoden: unknown option '--chek'\n" + usageText() +
                                       "Try 'parmoden --help' for more information.\n");
  EXPECT_TRUE(refusalText("--exactly-once=1")
                  .starts_with("parmoden: unknown option '--exactly-once=1': '--exactly-once' "
                               "takes no value\n"));
  EXPECT_TRUE(refusalText("--colour=9").starts_with("parmoden: unknown option '--colour=9'\n"));
}

// A count that is not a whole number from 1 up gets the usage, so a mistyped one never trims.
TEST(CommandLine, KeepRunsTakesACountOfItsOwnOrAfterAnEqualsSign) {
  struct Case {
    std::vector<std::string_view> arguments;
    Command command;
    std::optional<std::size_t> keepRuns;
  };
  for (const Case& c : {
           Case{{}, Command::Run, std::nullopt},
           Case{{"--keep-runs", "7"}, Command::Run, 7},
           Case{{"--keep-runs=7"}, Command::Run, 7},
           Case{{"--keep-runs", "1"}, Command::Run, 1},
           Case{{"--keep-runs", "007"}, Command::Run, 7},
           Case{{"--keep-runs", "3", "--exactly-once", "--check"}, Command::Check, 3},
           Case{{"--exactly-once", "--keep-runs", "3", "node7"}, Command::Run, 3},
           Case{{"--keep-runs", "2", "--keep-runs=5"}, Command::Run, 5},
           Case{{"--keep-runs", "18446744073709551615"}, Command::Run, 18446744073709551615u},
           Case{{"--", "--keep-runs", "0"}, Command::Run, std::nullopt},
           Case{{"--keep-runs"}, Command::Usage, std::nullopt},
           Case{{"--keep-runs", "0"}, Command::Usage, std::nullopt},
           Case{{"--keep-runs=0"}, Command::Usage, std::nullopt},
           Case{{"--keep-runs", "-3"}, Command::Usage, std::nullopt},
           Case{{"--keep-runs", "+3"}, Command::Usage, std::nullopt},
           Case{{"--keep-runs", "3x"}, Command::Usage, std::nullopt},
           Case{{"--keep-runs", " 3"}, Command::Usage, std::nullopt},
           Case{{"--keep-runs", ""}, Command::Usage, std::nullopt},
           Case{{"--keep-runs="}, Command::Usage, std::nullopt},
           Case{{"--keep-runs", "18446744073709551616"}, Command::Usage, std::nullopt},
           Case{{"--keep-runs", "--check"}, Command::Usage, std::nullopt},
           Case{{"--keep-runs", "--", "3"}, Command::Usage, std::nullopt},
           Case{{"--keep-runs", "3", "--keep-runs", "x"}, Command::Usage, std::nullopt},
           Case{{"--keep-run", "3"}, Command::Usage, std::nullopt},
           Case{{"--keep-runs3"}, Command::Usage, std::nullopt},
       }) {
    EXPECT_EQ(commandFrom(c.arguments), c.command) << ::testing::PrintToString(c.arguments);
    if (c.command != Command::Usage) {
      EXPECT_EQ(keepRunsFrom(c.arguments), c.keepRuns) << ::testing::PrintToString(c.arguments);
    }
  }
}

}  // namespace
}  // namespace parmoden::run
