// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "run/command_line.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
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

// The same, with a count of mail runs as its own next argument or after "=".
constexpr std::string_view kKeepRuns = "--keep-runs";
constexpr std::string_view kKeepRunsJoined = "--keep-runs=";

std::optional<Command> optionCommand(std::string_view argument) {
  for (const auto& [option, command] : kOptions) {
    if (argument == option) return command;
  }
  return std::nullopt;
}

// Decimal digits alone, from 1 up; a count too large to hold is no count either.
std::optional<std::size_t> runCount(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::size_t count = 0;
  for (char digit : text) {
    std::size_t value = static_cast<std::size_t>(digit - '0');
    if (count > (std::numeric_limits<std::size_t>::max() - value) / 10) return std::nullopt;
    count = count * 10 + value;
  }
  if (count == 0) return std::nullopt;
  return count;
}

// Every --keep-runs among the options, with what stands for its count: an argument of its own, or
// nothing when the arguments end first.
template <typename Each>
void forEachKeepRuns(std::span<const std::string_view> arguments, Each each) {
  for (std::size_t i = 0; i < arguments.size() && arguments[i] != kEndOfOptions; ++i) {
    if (arguments[i].starts_with(kKeepRunsJoined)) {
      each(runCount(arguments[i].substr(kKeepRunsJoined.size())));
    } else if (arguments[i] == kKeepRuns) {
      each(i + 1 < arguments.size() ? runCount(arguments[++i]) : std::nullopt);
    }
  }
}

bool isModifier(std::string_view argument) {
  return std::find(kModifiers.begin(), kModifiers.end(), argument) != kModifiers.end();
}

bool isKeepRunsOption(std::string_view argument) {
  return argument == kKeepRuns || argument.starts_with(kKeepRunsJoined);
}

bool isKnownOption(std::string_view argument) {
  return isModifier(argument) || isKeepRunsOption(argument) || optionCommand(argument).has_value();
}

// The arguments before "--" that begin with "-"; the count behind --keep-runs is its own.
std::vector<std::string_view> optionsAmong(std::span<const std::string_view> arguments) {
  std::vector<std::string_view> options;
  for (std::size_t i = 0; i < arguments.size() && arguments[i] != kEndOfOptions; ++i) {
    if (arguments[i].starts_with('-')) options.push_back(arguments[i]);
    if (arguments[i] == kKeepRuns) ++i;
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

std::optional<std::size_t> keepRunsFrom(std::span<const std::string_view> arguments) {
  std::optional<std::size_t> last;
  forEachKeepRuns(arguments, [&](std::optional<std::size_t> count) {
    if (count) last = count;
  });
  return last;
}

bool exactlyOnceFrom(std::span<const std::string_view> arguments) {
  return given(arguments, kExactlyOnce);
}

bool verboseFrom(std::span<const std::string_view> arguments) {
  return given(arguments, kVerbose);
}

// An option none of the program's, or a --keep-runs without a count of runs behind it.
std::optional<std::string_view> refusedOptionFrom(std::span<const std::string_view> arguments) {
  for (std::size_t i = 0; i < arguments.size() && arguments[i] != kEndOfOptions; ++i) {
    std::string_view argument = arguments[i];
    if (argument == kKeepRuns) {
      if (i + 1 == arguments.size() || !runCount(arguments[++i])) return argument;
    } else if (argument.starts_with(kKeepRunsJoined)) {
      if (!runCount(argument.substr(kKeepRunsJoined.size()))) return argument;
    } else if (argument.starts_with('-') && !isKnownOption(argument)) {
      return argument;
    }
  }
  return std::nullopt;
}

std::string usageText() {
  return "Usage: parmoden [--exactly-once] [--keep-runs N] [--verbose]"
         " [--check | --help | --version]\n";
}

namespace {

// Digits alone that no count can hold.
bool tooLargeACount(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos &&
         text.find_first_not_of('0') != std::string_view::npos && !runCount(text);
}

// What stands for the count of a refused --keep-runs: behind its "=", or the next argument.
std::string_view refusedCountFrom(std::span<const std::string_view> arguments,
                                  std::string_view refused) {
  if (refused.starts_with(kKeepRunsJoined)) return refused.substr(kKeepRunsJoined.size());
  for (std::size_t i = 0; i + 1 < arguments.size() && arguments[i] != kEndOfOptions; ++i) {
    if (arguments[i] == kKeepRuns) {
      if (!runCount(arguments[i + 1])) return arguments[i + 1];
      ++i;
    }
  }
  return {};
}

}  // namespace

std::string refusalText(std::span<const std::string_view> arguments) {
  std::string_view refused = refusedOptionFrom(arguments).value_or("");
  return refusalText(refused,
                     isKeepRunsOption(refused) ? refusedCountFrom(arguments, refused) : "");
}

std::string refusalText(std::string_view refusedOption, std::string_view count) {
  std::string text;
  if (isKeepRunsOption(refusedOption) && tooLargeACount(count)) {
    text = "parmoden: " + std::string(kKeepRuns) + " " + std::string(count) +
           " is more mail runs than it can count: the largest count it takes is " +
           std::to_string(std::numeric_limits<std::size_t>::max());
  } else if (isKeepRunsOption(refusedOption)) {
    text = "parmoden: " + std::string(kKeepRuns) + " takes a whole number of mail runs from 1 up";
  } else {
    text = "parmoden: unknown option '" + std::string(refusedOption) + "'";
    if (std::optional<std::string_view> option = optionGivenAValue(refusedOption))
      text += ": '" + std::string(*option) + "' takes no value";
  }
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
         "  --keep-runs N   after a good run, keep only the bulletin's last N mail\n"
         "                  runs and the text before its first run; the older runs\n"
         "                  are dropped (N from 1 up)\n"
         "  --verbose       after a good run, say on standard error how many log lines\n"
         "                  and bytes went from which log into which bulletin\n"
         "  --check         show the fifteen configuration values and what a run would\n"
         "                  meet; nothing is written (with --exactly-once: where the\n"
         "                  next run starts in the log, and whether a run waits to be\n"
         "                  taken back; with --exactly-once or --keep-runs N, whether\n"
         "                  the journal, the record and the trim can be written, and\n"
         "                  how many mail runs the next run drops)\n"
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
