// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

#include "atxcat/console_sequence_scanner.h"
#include "atxcat/display_writer.h"

namespace parmoden::atxcat {

// Text for the user's terminal, which must never get a control it did not ask for: the PC
// console's own escape sequences are checked and written out afresh, every other control byte
// and every other sequence shows as the PC screen's glyphs, encoded in UTF-8.
class TerminalWriter final : public DisplayWriter {
 public:
  enum class Colours { Shown, Omitted };

  explicit TerminalWriter(Colours colours) : colours_(colours) {}

  void writeText(std::string& out, std::string_view text) override;
  void writeByte(std::string& out, unsigned char byte) override;
  void writeColour(std::string& out, unsigned char colour) override;
  void endFile(std::string& out) override;
  // Gives the terminal back its own colours when any were changed.
  void endOutput(std::string& out) override;

 private:
  void showSequence(std::string& out, const ConsoleSequence& sequence);
  void releaseSequence(std::string& out);
  void showText(std::string& out);

  Colours colours_;
  ConsoleSequenceScanner scanner_;
  std::string text_;  // bytes the scanner handed back as text, not yet shown
  bool colourShown_ = false;
};

}  // namespace parmoden::atxcat
