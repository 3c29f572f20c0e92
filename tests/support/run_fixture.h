// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <vector>

#include "memory_file_system.h"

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

}  // namespace parmoden::testing
