// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include "platform/console.h"
#include "platform/file_system.h"

namespace parmoden::platform {

// The controlling terminal when there is one; without it nothing is cleared. The report goes to
// the terminal and, unless standard error is that terminal, to standard error as a line of its own.
// While the run waits for the bulletin's lock, the terminal says so.
class TerminalConsole final : public Console, public LockWaitObserver {
 public:
  TerminalConsole();
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;
  ~TerminalConsole() override;

  void clearScreen() override;
  void showReport(std::string_view report) override;
  void lockWaitBegins() override;
  void lockWaitEnds() override;
  void showSummary(std::string_view summary) override;

 private:
  int terminal_ = -1;
  bool coloured_ = false;  // the run set the terminal's colours
};

}  // namespace parmoden::platform
