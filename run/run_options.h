// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <optional>

namespace parmoden::run {

// How a run, or a check of what a run would meet, works: what the command line asks for.
struct RunOptions {
  // Each log line once, and all of a run's lines or none (--exactly-once).
  bool exactlyOnce = false;
  // A good run tells what it took and appended (--verbose).
  bool verbose = false;
  // After a good run the bulletin keeps only its last so many mail runs (--keep-runs N).
  std::optional<std::size_t> keepRuns = std::nullopt;

  friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

}  // namespace parmoden::run
