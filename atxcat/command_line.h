// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "atxcat/colour_code_filter.h"

namespace parmoden::atxcat {

enum class Command { Show, Help, Version };

// The name that stands for standard input among the files.
inline constexpr std::string_view kStandardInput = "-";

// What atxcat's command line asks for: the command, the output mode and the files to show.
struct Request {
  Command command = Command::Show;
  OutputMode mode = OutputMode::Terminal;
  std::vector<std::string> files = {};  // standard input alone when the command line names none
  std::optional<std::string> title = std::nullopt;
  std::optional<std::string> page = std::nullopt;  // the file that -o names

  friend bool operator==(const Request&, const Request&) = default;
};

// A command line that cannot be run: the text for standard error, which names the mistake.
struct Refusal {
  std::string text;
};

using CommandLine = std::variant<Request, Refusal>;

// Reads the arguments after the program's name once. "-", an argument without a "-" and every
// argument after "--" name a file; --title and -o take the next argument, whatever it is. --help
// goes before --version; the first mistake is the one named, and it goes before both.
CommandLine readCommandLine(std::span<const std::string_view> arguments);

std::string helpText();
std::string versionText();

// The exit status of a command line that cannot be run, as other Linux commands give it.
inline constexpr int kUsageExitStatus = 2;

}  // namespace parmoden::atxcat
