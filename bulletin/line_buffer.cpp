// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "bulletin/line_buffer.h"

#include <algorithm>

namespace parmoden::bulletin {

failure::ProgramPosition LineBuffer::positionAt(std::size_t index) const {
  auto item = std::upper_bound(items_.begin(), items_.end(), index,
                               [](std::size_t at, const Item& each) { return at < each.end; });
  return item == items_.end() ? failure::kNoPosition : item->position;
}

}  // namespace parmoden::bulletin
