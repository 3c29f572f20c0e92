// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include <iostream>
#include <string_view>
#include <variant>
#include <vector>

#include "atxcat/command_line.h"
#include "atxcat/show_files.h"
#include "platform/standard_descriptors.h"

int main(int argc, char** argv) {
  using namespace parmoden;
  // Before anything is opened: a file must not become standard output or error.
  platform::occupyClosedStandardDescriptors();
  std::ios::sync_with_stdio(false);
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const atxcat::CommandLine commandLine = atxcat::readCommandLine(arguments);
  if (const auto* refusal = std::get_if<atxcat::Refusal>(&commandLine)) {
    std::cerr << refusal->text;
    return atxcat::kUsageExitStatus;
  }
  const atxcat::Request& request = std::get<atxcat::Request>(commandLine);
  switch (request.command) {
    case atxcat::Command::Help:
      std::cout << atxcat::helpText();
      return 0;
    case atxcat::Command::Version:
      std::cout << atxcat::versionText();
      return 0;
    case atxcat::Command::Show:
      break;
  }
  return atxcat::showFiles(request);
}
