#include "run/command_line.h"

#include <array>
#include <limits>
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

bool isKeepRunsOption(std::string_view argument) {
  return argument == kKeepRuns || argument.starts_with(kKeepRunsJoined);
}

}  // namespace

Command commandFrom(std::span<const std::string_view> arguments) {
  bool countsValid = true;
  forEachKeepRuns(arguments, [&](std::optional<std::size_t> count) {
    if (!count) countsValid = false;
  });
  if (!countsValid) return Command::Usage;
  std::optional<Command> chosen;
  for (std::size_t i = 0; i < arguments.size() && arguments[i] != kEndOfOptions; ++i) {
    std::string_view argument = arguments[i];
    if (argument == kKeepRuns) ++i;  // past its count
    if (!argument.starts_with('-') || argument == kExactlyOnce || isKeepRunsOption(argument))
      continue;
    std::optional<Command> command = optionCommand(argument);
    if (!command) return Command::Usage;
    if (!chosen) chosen = command;
  }
  return chosen.value_or(Command::Run);
}

std::optional<std::size_t> keepRunsFrom(std::span<const std::string_view> arguments) {
  std::optional<std::size_t> last;
  forEachKeepRuns(arguments, [&](std::optional<std::size_t> count) {
    if (count) last = count;
  });
  return last;
}

bool exactlyOnceFrom(std::span<const std::string_view> arguments) {
  for (std::string_view argument : arguments) {
    if (argument == kEndOfOptions) break;
    if (argument == kExactlyOnce) return true;
  }
  return false;
}

std::string usageText() {
  return "Usage: parmoden [--exactly-once] [--keep-runs N] [--check | --help | --version]\n";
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
         "  --keep-runs N   after a good run, keep only the bulletin's last N mail\n"
         "                  runs and the text before its first run; the older runs\n"
         "                  are dropped (N from 1 up)\n"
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
