#include "run/command_line.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace parmoden::run
