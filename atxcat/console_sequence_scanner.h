// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <optional>
#include <string>

#include "atxcat/console_sequence.h"

namespace parmoden::atxcat {

// The byte that begins every sequence of the PC console.
inline constexpr unsigned char kEscape = 0x1B;

// Picks the PC console's escape sequences out of display-file text a byte at a time. A sequence
// the console knew comes back checked; the bytes of any other are handed back as text, and so is
// the byte that broke it off, unless it begins a sequence of its own.
class ConsoleSequenceScanner {
 public:
  // Appends the bytes that turn out to be text; gives the sequence that this byte ends.
  std::optional<ConsoleSequence> take(unsigned char byte, std::string& text);

  // Appends the bytes of a sequence begun and not finished, as text.
  void release(std::string& text);

  // Outside a sequence every byte but ESC is text, so text can be taken in bulk.
  bool inSequence() const { return !sequence_.empty(); }

 private:
  std::optional<ConsoleSequence> finish(unsigned char final, std::string& text);

  std::string sequence_;  // the escape sequence begun so far: ESC, then "[" and what followed
};

}  // namespace parmoden::atxcat
