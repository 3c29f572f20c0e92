// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string_view>

namespace parmoden::platform {

// The screen the sysop watches, kept apart from standard output so redirecting output never
// captures it.
class Console {
 public:
  virtual ~Console() = default;

  virtual void clearScreen() = 0;
  virtual void showReport(std::string_view report) = 0;
  // A good run's account of what it appended (--verbose): one line on standard error.
  virtual void showSummary(std::string_view summary) = 0;
};

}  // namespace parmoden::platform
