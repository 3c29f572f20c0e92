// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace parmoden::run {

// What a good run took from the log and appended to the bulletin, for --verbose.
struct RunSummary {
  std::string logPath;
  std::string bulletinPath;
  std::uint64_t lines = 0;
  std::uint64_t logBytes = 0;  // of those lines, their line ends included
  // Nothing when the bulletin's size after the run could not be told.
  std::optional<std::uint64_t> bulletinGrowth;
  // With --exactly-once: the bytes at the log's start that an earlier run had appended.
  std::optional<std::uint64_t> skippedLogBytes;
  // With --keep-runs: the older mail runs the bulletin no longer holds.
  std::optional<std::uint64_t> droppedRuns = std::nullopt;
};

// One line, without its line end.
std::string summaryLine(const RunSummary& summary);

}  // namespace parmoden::run
