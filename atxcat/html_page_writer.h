// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "atxcat/console_sequence_scanner.h"
#include "atxcat/display_writer.h"
#include "atxcat/screen.h"

namespace parmoden::atxcat {

// A web page of the display files as a caller's screen shows them: the text as text, the
// console's own sequences carried out on the screen, each row written once it scrolls off the
// screen, so memory stays the same for any length of file. No byte of the input reaches the page
// as markup.
class HtmlPageWriter final : public DisplayWriter {
 public:
  explicit HtmlPageWriter(std::string title) : title_(std::move(title)) {}

  void writeText(std::string& out, std::string_view text) override;
  void writeByte(std::string& out, unsigned char byte) override;
  void writeColour(std::string& out, unsigned char colour) override;
  void endFile(std::string& out) override;
  void endOutput(std::string& out) override;

 private:
  // Every call begins with it, so it is in line.
  void beginPage(std::string& out) {
    if (!pageBegun_) writeOpening(out);
  }
  void writeOpening(std::string& out);
  std::string_view showUpToEscape(std::string& out, std::string_view text);
  void showText(std::string& out);
  void writeRowsScrolledOff(std::string& out);
  void writeRow(std::string& out, const ScreenRow& row);

  std::string title_;
  ConsoleSequenceScanner scanner_;
  Screen screen_;
  std::string text_;  // bytes the scanner handed back as text, not yet on the screen
  std::vector<ScreenRow> rowsScrolledOff_;
  // The line ends of empty rows not yet written: they are left out at the end of the page.
  std::string heldEmptyRows_;
  std::size_t rowsTaken_ = 0;
  bool pageBegun_ = false;
  bool rowWritten_ = false;
};

}  // namespace parmoden::atxcat
