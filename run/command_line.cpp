#include "run/command_line.h"

#include <array>
#include <utility>

namespace parmoden::run {
namespace {

constexpr std::array<std::pair<std::string_view, Command>, 3> kOptions = {{
    {"--check", Command::Check},
    {"--help", Command::Help},
    {"--version", Command::Version},
}};

}  // namespace

Command commandFrom(std::span<const std::string_view> arguments) {
  for (std::string_view argument : arguments) {
    for (const auto& [option, command] : kOptions) {
      if (argument == option) return command;
    }
  }
  return Command::Run;
}

std::string helpText() {
  return "Usage: parmoden [--check | --help | --version]\n"
         "\n"
         "Reads the toss/scan log named in PARMODEN.CFG (in the current directory) and appends "
         "one\n"
         "colour-coded line per log line to the bulletin named there.\n"
         "\n"
         "  --check    show the fifteen configuration values and what a run would meet;\n"
         "             nothing is written\n"
         "  --help     show this text\n"
         "  --version  show the version\n"
         "\n"
         "Any other argument is ignored. Exit status: 0, or the error number of the failure.\n";
}

std::string versionText() {
  return std::string("parmoden ") + PARMODEN_VERSION + "\n";
}

}  // namespace parmoden::run
