// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "check/configuration_check.h"
#include "platform/posix_file_probe.h"
#include "platform/posix_file_system.h"
#include "platform/posix_terminal.h"
#include "platform/posix_termination_guard.h"
#include "platform/signal_guards.h"
#include "platform/standard_descriptors.h"
#include "platform/terminal_console.h"
#include "platform/terminal_size.h"
#include "run/command_line.h"
#include "run/run_driver.h"

namespace {

using namespace parmoden;

// Plain stdio rather than iostreams, whose set-up every run would pay for.
void print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

int runBulletin(run::RunOptions options) {
  platform::ignoreSignalsDuringRun();
  // Locals are destroyed in reverse order, so files, which is built on the console and the
  // terminal, goes before both.
  platform::TerminalConsole console;
  platform::PosixTerminal terminal;
  platform::PosixFileSystem files(console, terminal);
  platform::PosixTerminationGuard termination;
  return run::runProgram(files, terminal, termination, console, options);
}

int checkConfiguration(run::RunOptions options) {
  platform::PosixFileSystem files;
  platform::PosixTerminal terminal;
  platform::PosixFileProbe probe;
  check::CheckReport report = check::checkConfiguration(files, terminal, probe, options);
  // The report is put together in memory and then printed in one piece through the same stdio path
  // as the other texts.
  std::ostringstream text;
  check::printReport(report, text, platform::standardOutputColumns());
  print(stdout, text.str());
  return report.exitStatus();
}

}  // namespace

// Reads the command line into either a refusal or a request, and turns the outcome of each into
// the exit status.
int main(int argc, char* argv[]) {
  // The system gives an open the lowest free descriptor, so with standard output closed a file
  // could become descriptor 1 and receive printed text.
  platform::occupyClosedStandardDescriptors();  // before anything is opened
  platform::ignoreBrokenPipes();
  // The views point into argv, which lasts as long as the program, so nothing is copied; the
  // program's own name is left out.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const run::CommandLine commandLine = run::readCommandLine(arguments);
  // get_if gives null when the variant holds no refusal, so the std::get further down is reached
  // only with a request.
  if (const auto* refusal = std::get_if<run::Refusal>(&commandLine)) {
    print(stderr, refusal->text);
    return run::kUsageExitStatus;
  }
  const run::Request& request = std::get<run::Request>(commandLine);
  switch (request.command) {
    case run::Command::Help:
      print(stdout, run::helpText());
      return 0;
    case run::Command::Version:
      print(stdout, run::versionText());
      return 0;
    case run::Command::Check:
      return checkConfiguration(request.options);
    case run::Command::Run:
      // Run alone leaves the switch, for the call below it; the other three commands return from
      // inside.
      break;
  }
  return runBulletin(request.options);
}
