// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace parmoden::platform {

// How to take back what a run appended to a file: cut it to its old size and write its old bytes
// from the append's start back, then remove the journal that described the same.
struct PutBack {
  Handle file = -1;
  std::uint64_t oldSize = 0;
  std::uint64_t appendStart = 0;
  std::string oldBytes;  // from appendStart to oldSize
  std::string journalPath;
};

// What a signal that ends the process does first. Kept apart from the file system: it is the
// process's, not a file's, and it can neither fail nor report.
class TerminationGuard {
 public:
  virtual ~TerminationGuard() = default;

  // From now until cancelPutBackOnTermination, a signal that ends the process first puts the file
  // back as the put-back says; a kill that cannot be caught leaves that to the next run.
  virtual void putBackOnTermination(const PutBack& putBack) = 0;
  virtual void cancelPutBackOnTermination() = 0;
};

}  // namespace parmoden::platform
