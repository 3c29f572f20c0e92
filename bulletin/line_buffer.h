// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "failure/run_error.h"

namespace parmoden::bulletin {

// The bulletin's bytes not yet written, with the position of the item each byte belongs to, so
// that a write of many items that fails can be reported as the item whose byte it could not write.
class LineBuffer {
 public:
  // Written out at the first line end at or past this many bytes; so the buffer holds at most that
  // much and one line more.
  static constexpr std::size_t kWriteSize = 128 << 10;

  LineBuffer() {
    bytes_.reserve(2 * kWriteSize);
    items_.reserve(kWriteSize / 8);
  }

  void add(std::string_view bytes, failure::ProgramPosition position) {
    bytes_.append(bytes);
    // Pieces of one pad share their item's position, so they share one entry.
    if (items_.empty() || items_.back().position != position)
      items_.push_back({bytes_.size(), position});
    else
      items_.back().end = bytes_.size();
  }
  bool full() const { return bytes_.size() >= kWriteSize; }
  bool empty() const { return bytes_.empty(); }
  std::string_view bytes() const { return bytes_; }
  // The position of the item that holds the byte at this index.
  failure::ProgramPosition positionAt(std::size_t index) const;
  void clear() {
    bytes_.clear();
    items_.clear();
  }

 private:
  struct Item {
    std::size_t end;  // one past the item's last byte
    failure::ProgramPosition position;
  };
  std::string bytes_;
  std::vector<Item> items_;
};

}  // namespace parmoden::bulletin
