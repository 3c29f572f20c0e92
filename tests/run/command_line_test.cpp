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

}  // namespace
}  // namespace parmoden::run
