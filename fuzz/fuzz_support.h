// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "io/bounded_text.h"
#include "io/control_bytes.h"
#include "memory_file_system.h"
#include "memory_terminal.h"
#include "recording_termination_guard.h"

namespace parmoden::fuzz {

using io::kCarriageReturn;
using io::kCtrlZ;
using io::kLineFeed;
using testing::MemoryFileSystem;
using testing::MemoryTerminal;
using testing::RecordingTerminationGuard;
inline constexpr std::size_t kMaxStringLength = io::BoundedText::kMaxStringLength;

// A broken property is a finding: abort, so that libFuzzer keeps the input.
inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %s\n", property);
  std::abort();
}

inline std::string bytesOf(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The text of a log as its reader must see it: everything before the first Ctrl-Z.
inline std::string_view textBeforeEndMarker(std::string_view logBytes) {
  return logBytes.substr(0, std::min(logBytes.find(kCtrlZ), logBytes.size()));
}

// The lines of that text by the plainest reading of the rules: split at every CR, one LF right
// behind a CR belonging to the line end, and no empty line after a final line end.
inline std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = std::min(text.find(kCarriageReturn), text.size());
    lines.push_back(text.substr(0, end));
    std::size_t next = end == text.size() ? end : end + 1;
    if (next < text.size() && text[next] == kLineFeed) ++next;
    text.remove_prefix(next);
  }
  return lines;
}

// How many lines come before the first one that is too long to be read.
inline std::size_t readableLineCount(const std::vector<std::string_view>& lines) {
  auto tooLong = std::find_if(lines.begin(), lines.end(),
                              [](std::string_view line) { return line.size() > kMaxStringLength; });
  return static_cast<std::size_t>(tooLong - lines.begin());
}

}  // namespace parmoden::fuzz
