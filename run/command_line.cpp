#include "run/command_line.h"

#include <array>
#include <optional>
#include <utility>

namespace parmoden::run {
namespace {

constexpr std::array<std::pair<std::string_view, Command>, 3> kOptions = {{
    {"--check", Command::Check},
    {"--help", Command::Help},
    {"--version", Command::Version},
}};

constexpr std::string_view kEndOfOptions = "--";
// Changes how a run or a check works rather than what the program does.
constexpr std::string_view kExactlyOnce = "--exactly-once";

std::optional<Command> optionCommand(std::string_view argument) {
  for (const auto& [option, command] : kOptions) {
    if (argument == option) return command;
  }
  return std::nullopt;
}

}  // namespace

Command commandFrom(std::span<const std::string_view> arguments) {
  std::optional<Command> chosen;
  for (std::string_view argument : arguments) {
    if (argument == kEndOfOptions) break;
    if (!argument.starts_with('-') || argument == kExactlyOnce) continue;
    std::optional<Command> command = optionCommand(argument);
    if (!command) return Command::Usage;
    if (!chosen) chosen = command;
  }
  return chosen.value_or(Command::Run);
}

bool exactlyOnceFrom(std::span<const std::string_view> arguments) {
  for (std::string_view argument : arguments) {
    if (argument == kEndOfOptions) break;
    if (argument == kExactlyOnce) return true;
  }
  return false;
}

std::string usageText() {
  return "Usage: parmoden [--exactly-once] [--check | --help | --version]\n";
}

std::string helpText() {
  return usageText() + "\n" +
         "Reads the toss/scan log named in PARMODEN.CFG (in the current directory) and appends "
         "one\n"
         "colour-coded line per log line to the bulletin named there.\n"
         "\n"
         "  --exactly-once  read only the log lines that no earlier run of this\n"
         "                  configuration took, and append all of a run's lines or\n"
         "                  none: a failed or killed run is taken back (keeps\n"
         "                  PARMODEN.POS here and a journal beside the bulletin)\n"
         "  --check    show the fifteen configuration values and what a run would meet;\n"
         "             nothing is written (with --exactly-once: where the next run\n"
         "             starts in the log, and whether a run waits to be taken back)\n"
         "  --help     show this text\n"
         "  --version  show the version\n"
         "\n"
         "Any other option is refused with exit status 2; other arguments are ignored, and \"--\"\n"
         "ends the options. Exit status of a run: 0, or the error number of the failure;\n"
         "of --check: the error number a run would stop with, else 1 when there are\n"
         "warnings, else 0.\n";
}

std::string versionText() {
  return std::string("parmoden ") + PARMODEN_VERSION + "\n";
}

}  // namespace parmoden::run
