// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/terminal_console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/retry_interrupted.h"

namespace parmoden::platform {
namespace {

constexpr std::string_view kLightGreyOnBlack = "\x1b[0;37;40m";
constexpr std::string_view kClearAndHome = "\x1b[2J\x1b[H";
constexpr std::string_view kTerminalLineEnd = "\r\n";
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kHome = "\x1b[H";
constexpr std::string_view kLockWaitNotice =
    "Waiting for another program to let go of the bulletin...";

// Best effort: a closed or full standard error must not keep the run from closing its files.
void writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = retryInterrupted([&] { return ::write(descriptor, bytes.data(), bytes.size()); });
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Standard error is the controlling terminal itself, not a file or a pipe an event script reads.
bool standardErrorIsTheTerminal() {
  return ::isatty(STDERR_FILENO) && ::tcgetsid(STDERR_FILENO) == ::getsid(0);
}

}  // namespace

TerminalConsole::TerminalConsole()
    : terminal_(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)) {}

// The shell that gets the terminal back gets its own colours back too.
TerminalConsole::~TerminalConsole() {
  if (terminal_ < 0) return;
  if (coloured_) writeAll(terminal_, kResetAttributes);
  ::close(terminal_);
}

void TerminalConsole::clearScreen() {
  if (terminal_ < 0) return;
  writeAll(terminal_, std::string(kLightGreyOnBlack) + std::string(kClearAndHome));
  coloured_ = true;
}

// The notice stands on the cleared screen, so clearing it again leaves the screen as it was.
void TerminalConsole::lockWaitBegins() {
  if (terminal_ < 0) return;
  writeAll(terminal_,
           std::string(kLightGreyOnBlack) + std::string(kHome) + std::string(kLockWaitNotice));
  coloured_ = true;
}

void TerminalConsole::lockWaitEnds() {
  clearScreen();
}

// On the terminal the report stands on a line of its own, so the shell's prompt starts below it.
// An event script that logs standard error gets the report too.
void TerminalConsole::showReport(std::string_view report) {
  if (terminal_ >= 0) {
    writeAll(terminal_, std::string(kLightGreyOnBlack) + std::string(kTerminalLineEnd) +
                            std::string(report) + std::string(kTerminalLineEnd));
    coloured_ = true;
    if (standardErrorIsTheTerminal()) return;
  }
  writeAll(STDERR_FILENO, std::string(report) + "\n");
}

void TerminalConsole::showSummary(std::string_view summary) {
  writeAll(STDERR_FILENO, std::string(summary) + "\n");
}

}  // namespace parmoden::platform
