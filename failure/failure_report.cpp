// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "failure/failure_report.h"

namespace parmoden::failure {

std::string reportText(const RunError& error) {
  std::string text = "Error " + std::to_string(error.errorNumber());
  if (error.programPosition() != 0) {
    text += " at pgm-ctr: " + std::to_string(error.programPosition());
  }
  return text;
}

void reportFailure(platform::Console& console, const RunError& error) {
  console.showReport(reportText(error));
}

}  // namespace parmoden::failure
