// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <vector>

#include "memory_file_system.h"
#include "memory_terminal.h"
#include "platform/console.h"
#include "recording_termination_guard.h"
#include "run/run_driver.h"
#include "run/run_options.h"

namespace parmoden::testing {

inline const std::vector<std::string> kSampleColours = {"1", "2", "3", "4", "5", "6", "7",
                                                        "8", "9", "A", "B", "C", "D"};

// A configuration file naming the two paths and the sample colours "1" to "D", CR LF throughout.
inline std::string configFileText(const std::string& logPath, const std::string& bulletinPath,
                                  const std::vector<std::string>& colours = kSampleColours) {
  std::string text = logPath + "\r\n" + bulletinPath + "\r\n";
  for (const std::string& colour : colours) text += colour + "\r\n";
  return text;
}

// A whole run over the in-memory file system, with its terminal and a termination guard that only
// keeps what a signal would put back.
inline int runInMemory(MemoryFileSystem& files, platform::Console& console,
                       run::RunOptions options = {}) {
  MemoryTerminal terminal(files);
  RecordingTerminationGuard termination;
  return run::runProgram(files, terminal, termination, console, options);
}

}  // namespace parmoden::testing
