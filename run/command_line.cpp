// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "run/command_line.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <type_traits>

namespace parmoden::run {
namespace {

// A switch of the run's options, the count of mail runs that a run keeps, or the command.
using Switch = bool RunOptions::*;
using RunCount = std::optional<std::size_t> RunOptions::*;

// Each option once: its name, what it sets, and its lines in the help. Only the count takes a
// value, as its own next argument or after "=".
struct Option {
  std::string_view name;
  std::variant<Switch, RunCount, Command> sets;
  std::string_view help;
};

// In the order of the usage line and the help.
constexpr std::array<Option, 6> kOptions = {{
    {"--exactly-once", &RunOptions::exactlyOnce,
     "read only the log lines that no earlier run of this\n"
     "configuration took, and append all of a run's lines or\n"
     "none: a failed or killed run is taken back (keeps\n"
     "PARMODEN.POS here and a journal beside the bulletin)"},
    {"--keep-runs", &RunOptions::keepRuns,
     "after a good run, keep only the bulletin's last N mail\n"
     "runs and the text before its first run; the older runs\n"
     "are dropped (N from 1 up)"},
    {"--verbose", &RunOptions::verbose,
     "after a good run, say on standard error how many log lines\n"
     "and bytes went from which log into which bulletin"},
    {"--check", Command::Check,
     "show the fifteen configuration values and what a run would\n"
     "meet; nothing is written (with --exactly-once: where the\n"
     "next run starts in the log, and whether a run waits to be\n"
     "taken back; with --exactly-once or --keep-runs N, whether\n"
     "the journal, the record and the trim can be written, and\n"
     "how many mail runs the next run drops)"},
    {"--help", Command::Help, "show this help and exit"},
    {"--version", Command::Version, "show the version and exit"},
}};

constexpr std::string_view kEndOfOptions = "--";
constexpr char kValueSign = '=';
// What the usage and the help call the count of mail runs.
constexpr std::string_view kCountName = " N";
// The help's indent of an option, and its column for the option's text.
constexpr std::size_t kIndent = 2;
constexpr std::size_t kHelpColumn = 18;

bool takesACount(const Option& option) {
  return std::holds_alternative<RunCount>(option.sets);
}

bool isCommand(const Option& option) {
  return std::holds_alternative<Command>(option.sets);
}

// The option as the usage and the help show it.
std::string synopsisOf(const Option& option) {
  return std::string(option.name) + std::string(takesACount(option) ? kCountName : "");
}

const Option* optionNamed(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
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

// Digits alone that no count can hold.
bool tooLargeACount(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos &&
         text.find_first_not_of('0') != std::string_view::npos && !runCount(text);
}

Refusal refusal(const std::string& mistake) {
  return Refusal{"parmoden: " + mistake + "\n" + usageText() +
                 "Try 'parmoden --help' for more information.\n"};
}

// "--check=yes" names one of the options, but gives it a value, which it does not take.
Refusal refusalOfUnknown(std::string_view argument, const Option* namedWithAValue) {
  std::string mistake = "unknown option '" + std::string(argument) + "'";
  if (namedWithAValue) mistake += ": '" + std::string(namedWithAValue->name) + "' takes no value";
  return refusal(mistake);
}

// A count too large to hold is named with the largest one taken.
Refusal refusalOfCount(const Option& option, std::string_view count) {
  if (tooLargeACount(count)) {
    return refusal(std::string(option.name) + " " + std::string(count) +
                   " is more mail runs than it can count: the largest count it takes is " +
                   std::to_string(std::numeric_limits<std::size_t>::max()));
  }
  return refusal(std::string(option.name) + " takes a whole number of mail runs from 1 up");
}

// The request as the options read so far have made it.
struct Reading {
  Request request;
  bool commandGiven = false;
};

void take(Reading& reading, const Option& option, std::optional<std::size_t> count) {
  std::visit(
      [&](auto sets) {
        if constexpr (std::is_same_v<decltype(sets), Command>) {
          if (!reading.commandGiven) reading.request.command = sets;
          reading.commandGiven = true;
        } else if constexpr (std::is_same_v<decltype(sets), RunCount>) {
          reading.request.options.*sets = count;
        } else {
          reading.request.options.*sets = true;
        }
      },
      option.sets);
}

}  // namespace

CommandLine readCommandLine(std::span<const std::string_view> arguments) {
  Reading reading;
  for (std::size_t i = 0; i < arguments.size() && arguments[i] != kEndOfOptions; ++i) {
    std::string_view argument = arguments[i];
    if (!argument.starts_with('-')) continue;
    std::size_t sign = argument.find(kValueSign);
    const Option* option = optionNamed(argument.substr(0, sign));
    if (!option) return refusalOfUnknown(argument, nullptr);
    if (!takesACount(*option)) {
      if (sign != std::string_view::npos) return refusalOfUnknown(argument, option);
      take(reading, *option, std::nullopt);
      continue;
    }
    std::string_view countText = sign != std::string_view::npos ? argument.substr(sign + 1)
                                 : i + 1 < arguments.size()     ? arguments[++i]
                                                                : std::string_view{};
    std::optional<std::size_t> count = runCount(countText);
    if (!count) return refusalOfCount(*option, countText);
    take(reading, *option, count);
  }
  return reading.request;
}

// The options that change how a run works, each in its brackets, then the commands, of which one
// is taken.
std::string usageText() {
  std::string usage = "Usage: parmoden";
  std::string commands;
  for (const Option& option : kOptions) {
    if (!isCommand(option)) {
      usage += " [" + synopsisOf(option) + "]";
    } else {
      commands += (commands.empty() ? "" : " | ") + synopsisOf(option);
    }
  }
  return usage + " [" + commands + "]\n";
}

namespace {

// The option's synopsis, then its lines of help, each at the help's column.
std::string helpOf(const Option& option) {
  std::string text(kIndent, ' ');
  text += synopsisOf(option);
  text.append(std::max(kHelpColumn, text.size() + kIndent) - text.size(), ' ');
  for (char byte : option.help) {
    text += byte;
    if (byte == '\n') text.append(kHelpColumn, ' ');
  }
  return text + "\n";
}

}  // namespace

std::string helpText() {
  std::string options;
  for (const Option& option : kOptions) options += helpOf(option);
  return usageText() + "\n" +
         "Reads the toss/scan log named in PARMODEN.CFG (in the current directory) and appends\n"
         "one colour-coded line per log line to the bulletin named there.\n"
         "\n" +
         options +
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
