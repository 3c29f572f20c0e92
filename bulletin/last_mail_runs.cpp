// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "bulletin/last_mail_runs.h"

#include <algorithm>

namespace parmoden::bulletin {
namespace {

constexpr std::string_view kRunStartShown = "Quillex Started at";
constexpr char kSeparatorByte = '*';
constexpr std::size_t kColourCodeLength = 4;

enum class LineKind { Separator, RunStart, Other };

// The strict reading of a display file, as atxcat's: "@X" and two upper-case hexadecimal digits.
bool isCodeDigit(char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F');
}

bool colourCodeAt(std::string_view line, std::size_t at) {
  return line.size() - at >= kColourCodeLength && line[at] == '@' && line[at + 1] == 'X' &&
         isCodeDigit(line[at + 2]) && isCodeDigit(line[at + 3]);
}

// Reads the line as a display shows it, past its colour codes and its leading spaces, only as far
// as it takes to tell its kind.
LineKind kindOf(std::string_view line) {
  std::size_t shown = 0;
  for (std::size_t at = 0; at < line.size();) {
    if (colourCodeAt(line, at)) {
      at += kColourCodeLength;
      continue;
    }
    char byte = line[at++];
    if (shown == 0 && byte == ' ') continue;
    if (shown == 0 && byte == kSeparatorByte) return LineKind::Separator;
    if (byte != kRunStartShown[shown]) return LineKind::Other;
    if (++shown == kRunStartShown.size()) return LineKind::RunStart;
  }
  return LineKind::Other;
}

}  // namespace

LastMailRuns::LastMailRuns(std::size_t runsKept) : runsKept_(std::max<std::size_t>(runsKept, 1)) {}

void LastMailRuns::feed(std::string_view bytes) {
  std::size_t lookFrom = held_.size();
  held_.append(bytes);
  for (std::size_t lineEnd = held_.find('\n', lookFrom); lineEnd != std::string::npos;
       lineEnd = held_.find('\n', lineEnd + 1)) {
    std::uint64_t next = heldFrom_ + lineEnd + 1;
    takeLine(lineStart_, next);
    lineStart_ = next;
  }
  letGoOfDroppedBytes();
}

void LastMailRuns::finish() {
  if (lineStart_ < heldEnd()) takeLine(lineStart_, heldEnd());
  lineStart_ = heldEnd();
}

std::string_view LastMailRuns::keptRuns() const {
  if (keptRunStarts_.empty()) return {};
  return heldBytes(keptRunStarts_.front(), heldEnd());
}

void LastMailRuns::takeLine(std::uint64_t start, std::uint64_t end) {
  switch (kindOf(heldBytes(start, end))) {
    case LineKind::Separator:
      if (!separatorsFrom_) separatorsFrom_ = start;
      return;
    case LineKind::RunStart:
      startRunAt(separatorsFrom_.value_or(start));
      break;
    case LineKind::Other:
      break;
  }
  separatorsFrom_.reset();
}

void LastMailRuns::startRunAt(std::uint64_t start) {
  if (runsFound_ == 0) header_ = heldBytes(heldFrom_, start);
  ++runsFound_;
  keptRunStarts_.push_back(start);
  if (keptRunStarts_.size() > runsKept_) keptRunStarts_.pop_front();
}

// Only once the bytes of dropped runs are half of what is held, so that each byte moves at most
// about once however many runs the bulletin holds.
void LastMailRuns::letGoOfDroppedBytes() {
  if (keptRunStarts_.empty()) return;
  std::size_t dropped = static_cast<std::size_t>(keptRunStarts_.front() - heldFrom_);
  if (dropped < held_.size() / 2) return;
  held_.erase(0, dropped);
  heldFrom_ = keptRunStarts_.front();
}

std::string_view LastMailRuns::heldBytes(std::uint64_t start, std::uint64_t end) const {
  return std::string_view(held_).substr(static_cast<std::size_t>(start - heldFrom_),
                                        static_cast<std::size_t>(end - start));
}

}  // namespace parmoden::bulletin
