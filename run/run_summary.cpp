// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "run/run_summary.h"

namespace parmoden::run {
namespace {

std::string counted(std::uint64_t count, const std::string& singular) {
  return std::to_string(count) + " " + singular + (count == 1 ? "" : "s");
}

// A name from the configuration may hold control bytes, which must not reach a terminal.
std::string printableName(const std::string& name) {
  std::string printable = name;
  for (char& byte : printable) {
    auto value = static_cast<unsigned char>(byte);
    if (value < 0x20 || value == 0x7f) byte = '?';
  }
  return printable;
}

std::string skippedClause(std::uint64_t skippedBytes) {
  if (skippedBytes == 0) return "; no byte of the log skipped as already appended";
  return "; the log's first " + counted(skippedBytes, "byte") + " skipped as already appended";
}

}  // namespace

std::string summaryLine(const RunSummary& summary) {
  std::string line = "parmoden: " + counted(summary.lines, "line") + " (" +
                     counted(summary.logBytes, "byte") + ") from " +
                     printableName(summary.logPath) + " appended to " +
                     printableName(summary.bulletinPath);
  if (summary.bulletinGrowth) line += ", which grew by " + counted(*summary.bulletinGrowth, "byte");
  // Each option that changes what a run takes from the log or keeps in the bulletin adds its
  // clause here, in the order of the run's steps.
  if (summary.skippedLogBytes) line += skippedClause(*summary.skippedLogBytes);
  if (summary.droppedRuns)
    line += "; " + counted(*summary.droppedRuns, "older mail run") + " dropped";
  return line;
}

}  // namespace parmoden::run
