// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "io/file_pieces.h"

namespace parmoden::bulletin {

// Whether the runs that go are counted, which takes reading them, or only found to be there.
enum class DroppedRuns : bool { Found, Counted };

// What a bulletin keeps of itself when it shows only its last mail runs: the text before its first
// run (a header the sysop wrote) and its last runs, whole, to its end. A mail run begins with the
// separator lines right before a line that shows kRunStartShown (of the line translator, which
// writes it) and goes on up to the next run; a line is read as a display shows it, without its
// colour codes, so that runs written in any colours, or by hand, count.
struct KeptParts {
  std::uint64_t headerEnd = 0;  // where the first run starts; the end when there is none
  std::uint64_t keptFrom = 0;   // where the oldest run kept starts
  std::uint64_t end = 0;
  std::size_t runsKept = 0;
  std::optional<std::size_t> runsDropped;  // when they were counted

  bool dropsAny() const { return keptFrom > headerEnd; }
};

// Reads the header from the front and the runs back from the end, as far as the oldest run kept
// (at least one is), and no further unless the dropped runs are to be counted.
KeptParts findKeptParts(io::FilePieces& bulletin, std::size_t runsKept, DroppedRuns dropped);

}  // namespace parmoden::bulletin
