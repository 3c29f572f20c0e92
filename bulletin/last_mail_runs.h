// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace parmoden::bulletin {

// What a bulletin keeps of itself when it shows only its last mail runs: the text before its first
// run (a header the sysop wrote) and its last runs, whole. A mail run begins with the separator
// lines right before a line that shows "Quillex Started at" and goes on up to the next run; a line
// is read as a display shows it, without its colour codes, so that runs written in any colours, or
// by hand, count. The bulletin's bytes are fed in order, in pieces of any size, and only the header
// and the runs that may still be kept are held.
class LastMailRuns {
 public:
  // At least one run is kept.
  explicit LastMailRuns(std::size_t runsKept);

  void feed(std::string_view bytes);
  // The bulletin has ended; its last line may have no line end.
  void finish();

  std::size_t runsFound() const { return runsFound_; }
  bool dropsAny() const { return runsFound_ > runsKept_; }
  std::string_view header() const { return header_; }
  // From the start of the oldest run kept to the bulletin's end.
  std::string_view keptRuns() const;

 private:
  void takeLine(std::uint64_t start, std::uint64_t end);
  void startRunAt(std::uint64_t start);
  void letGoOfDroppedBytes();
  std::string_view heldBytes(std::uint64_t start, std::uint64_t end) const;
  std::uint64_t heldEnd() const { return heldFrom_ + held_.size(); }

  std::size_t runsKept_;
  std::size_t runsFound_ = 0;
  std::string header_;
  std::string held_;  // the bulletin's bytes from heldFrom_ on
  std::uint64_t heldFrom_ = 0;
  std::uint64_t lineStart_ = 0;
  std::optional<std::uint64_t> separatorsFrom_;  // the separator lines right before this line
  std::deque<std::uint64_t> keptRunStarts_;
};

}  // namespace parmoden::bulletin
