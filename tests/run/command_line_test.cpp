#include "run/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace parmoden::run {
namespace {

TEST(CommandLine, OnlyTheThreeOptionsChangeTheRunAndTheFirstOfThemDecides) {
  struct Case {
    std::vector<std::string_view> arguments;
    Command command;
  };
  for (const Case& c : {Case{{}, Command::Run}, Case{{"3"}, Command::Run},
                        Case{{"-check", "--CHECK", "check", "--check=1"}, Command::Run},
                        Case{{"--check"}, Command::Check}, Case{{"7", "--check"}, Command::Check},
                        Case{{"--help", "--check"}, Command::Help},
                        Case{{"--version", "--help"}, Command::Version}}) {
    EXPECT_EQ(commandFrom(c.arguments), c.command) << ::testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace parmoden::run
