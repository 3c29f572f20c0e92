// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "run/run_options.h"

namespace parmoden::run {

enum class Command { Run, Check, Help, Version };

// What a command line asks for: the command, and the options that a run and --check take.
struct Request {
  Command command = Command::Run;
  RunOptions options;

  friend bool operator==(const Request&, const Request&) = default;
};

// A command line that must not run: the text for standard error, which names the mistake.
struct Refusal {
  std::string text;
};

using CommandLine = std::variant<Request, Refusal>;

// Reads the arguments after the program's name once. The first of --check, --help and --version
// decides. Any other argument that begins with "-" is a mistake that gets the usage line, so a
// mistyped option never runs the job, and so is a --keep-runs without a whole number of mail runs
// from 1 up; the first mistake is the one named. "--" ends the options. Arguments without a "-"
// are ignored, so event scripts that pass a node number get the plain run.
CommandLine readCommandLine(std::span<const std::string_view> arguments);

std::string helpText();
std::string versionText();
std::string usageText();

// Exit status after an unknown option, apart from every error number a run reports.
inline constexpr int kUsageExitStatus = 2;

}  // namespace parmoden::run
