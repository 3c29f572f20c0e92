#include "run/command_line.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace parmoden::run {
namespace {

constexpr std::array<std::pair<std::string_view, Command>, 3> kOptions = {{
    {"--check", Command::Check},
    {"--help", Command::Help},
    {"--version", Command::Version},
}};

constexpr std::string_view kEndOfOptions = "--";
// These change how a run or a check works rather than what the program does.
constexpr std::string_view kExactlyOnce = "--exactly-once";
constexpr std::string_view kVerbose = "--verbose";
constexpr std::array<std::string_view, 2> kModifiers = {kExactlyOnce, kVerbose};

constexpr std::string_view kValueSign = "=";

std::optional<Command> optionCommand(std::string_view argument) {
  for (const auto& [option, command] : kOptions) {
    if (argument == option) return command;
  }
  return std::nullopt;
}

bool isModifier(std::string_view argument) {
  return std::find(kModifiers.begin(), kModifiers.end(), argument) != kModifiers.end();
}

bool isKnownOption(std::string_view argument) {
  return isModifier(argument) || optionCommand(argument).has_value();
}

// The arguments before "--" that begin with "-".
std::vector<std::string_view> optionsAmong(std::span<const std::string_view> arguments) {
  std::vector<std::string_view> options;
  for (std::string_view argument : arguments) {
    if (argument == kEndOfOptions) break;
    if (argument.starts_with('-')) options.push_back(argument);
  }
  return options;
}

bool given(std::span<const std::string_view> arguments, std::string_view option) {
  std::vector<std::string_view> options = optionsAmong(arguments);
  return std::find(options.begin(), options.end(), option) != options.end();
}

// "--check=yes" is a known option with a value, which none of the options takes.
std::optional<std::string_view> optionGivenAValue(std::string_view refused) {
  std::size_t sign = refused.find(kValueSign);
  if (sign == std::string_view::npos || !isKnownOption(refused.substr(0, sign))) return {};
  return refused.substr(0, sign);
}

}  // namespace

Command commandFrom(std::span<const std::string_view> arguments) {
  if (refusedOptionFrom(arguments)) return Command::Usage;
  for (std::string_view option : optionsAmong(arguments)) {
    if (std::optional<Command> command = optionCommand(option)) return *command;
  }
  return Command::Run;
}

bool exactlyOnceFrom(std::span<const std::string_view> arguments) {
  return given(arguments, kExactlyOnce);
}

bool verboseFrom(std::span<const std::string_view> arguments) {
  return given(arguments, kVerbose);
}

std::optional<std::string_view> refusedOptionFrom(std::span<const std::string_view> arguments) {
  for (std::string_view option : optionsAmong(arguments)) {
    if (!isKnownOption(option)) return option;
  }
  return std::nullopt;
}

std::string usageText() {
  return "Usage: parmoden [--exactly-once] [--verbose] [--check | --help | --version]\n";
}

std::string refusalText(std::string_view refusedOption) {
  std::string text = "parmoden: unknown option '" + std::string(refusedOption) + "'";
  if (std::optional<std::string_view> option = optionGivenAValue(refusedOption))
    text += ": '" + std::string(*option) + "' takes no value";
  return text + "\n" + usageText() + "Try 'parmoden --help' for more information.\n";
}

std::string helpText() {
  return usageText() + "\n" +
         "Reads the toss/scan log named in PARMODEN.CFG (in the current directory) and appends\n"
         "one colour-coded line per log line to the bulletin named there.\n"
         "\n"
         "  --exactly-once  read only the log lines that no earlier run of this\n"
         "                  configuration took, and append all of a run's lines or\n"
         "                  none: a failed or killed run is taken back (keeps\n"
         "                  PARMODEN.POS here and a journal beside the bulletin)\n"
         "  --verbose       after a good run, say on standard error how many log lines\n"
         "                  and bytes went from which log into which bulletin\n"
         "  --check         show the fifteen configuration values and what a run would\n"
         "                  meet; nothing is written (with --exactly-once: where the\n"
         "                  next run starts in the log, and whether a run waits to be\n"
         "                  taken back)\n"
         "  --help          show this help and exit\n"
         "  --version       show the version and exit\n"
         "\n"
         "Other arguments are ignored, and \"--\" ends the options.\n"
         "\n"
         "Exit status: 0 after a good run, else the error number of its failure; with\n"
         "--check, the error number a run would stop with, else 1 for warnings, else 0;\n"
         "2 for an unknown option.\n";
}

std::string versionText() {
  return std::string("parmoden ") + PARMODEN_VERSION + "\n";
}

}  // namespace parmoden::run
