// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/html_page_writer.h"

#include <algorithm>
#include <cstddef>

#include "atxcat/page_markup.h"

namespace parmoden::atxcat {

// Inside a sequence each byte goes to the scanner; only outside one can text be shown in bulk.
void HtmlPageWriter::writeText(std::string& out, std::string_view text) {
  beginPage(out);
  while (!text.empty()) {
    if (!scanner_.inSequence()) text = showUpToEscape(out, text);
    if (text.empty()) return;
    writeByte(out, static_cast<unsigned char>(text.front()));
    text.remove_prefix(1);
  }
}

// Shows the text up to its first ESC, which may begin a sequence, writing each row as it scrolls
// off; gives the text from that ESC on.
std::string_view HtmlPageWriter::showUpToEscape(std::string& out, std::string_view text) {
  std::size_t escape = std::min(text.find(static_cast<char>(kEscape)), text.size());
  for (std::string_view plain = text.substr(0, escape); !plain.empty();) {
    plain.remove_prefix(screen_.show(plain));
    writeRowsScrolledOff(out);
  }
  return text.substr(escape);
}

void HtmlPageWriter::writeByte(std::string& out, unsigned char byte) {
  beginPage(out);
  auto sequence = scanner_.take(byte, text_);
  showText(out);
  if (sequence) screen_.apply(*sequence);
}

void HtmlPageWriter::writeColour(std::string& out, unsigned char colour) {
  beginPage(out);
  scanner_.release(text_);
  showText(out);
  screen_.setColour(colour);
}

void HtmlPageWriter::endFile(std::string& out) {
  beginPage(out);
  scanner_.release(text_);
  showText(out);
}

void HtmlPageWriter::endOutput(std::string& out) {
  beginPage(out);
  for (const ScreenRow& row : screen_.takeRowsOnScreen()) writeRow(out, row);
  if (rowWritten_) out += '\n';
  out += kPageClosing;
}

void HtmlPageWriter::writeOpening(std::string& out) {
  out += pageOpening(title_);
  pageBegun_ = true;
}

void HtmlPageWriter::showText(std::string& out) {
  if (text_.empty()) return;
  for (char byte : text_) screen_.show(static_cast<unsigned char>(byte));
  text_.clear();
  writeRowsScrolledOff(out);
}

void HtmlPageWriter::writeRowsScrolledOff(std::string& out) {
  if (!screen_.hasRowsScrolledOff()) return;
  screen_.takeRowsScrolledOff(rowsScrolledOff_);
  for (const ScreenRow& row : rowsScrolledOff_) writeRow(out, row);
}

void HtmlPageWriter::writeRow(std::string& out, const ScreenRow& row) {
  if (rowsTaken_++ > 0) heldEmptyRows_ += row.wrapped ? kWrappedRowBreak : "\n";
  if (row.cells.empty()) return;
  out += heldEmptyRows_;
  heldEmptyRows_.clear();
  appendRowMarkup(out, row);
  rowWritten_ = true;
}

}  // namespace parmoden::atxcat
