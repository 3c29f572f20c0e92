// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/terminal_writer.h"

#include <array>
#include <cstddef>

#include "atxcat/classic_colour.h"
#include "atxcat/cp437.h"

namespace parmoden::atxcat {
namespace {

// The bytes the terminal gets as they are: printable ASCII and the cursor's moves.
constexpr std::array<bool, 256> kShownAsItself = [] {
  std::array<bool, 256> shown{};
  for (std::size_t byte = 0; byte < shown.size(); ++byte) {
    auto value = static_cast<unsigned char>(byte);
    shown[byte] = (value >= 0x20 && value < 0x7F) || movesTheCursor(value);
  }
  return shown;
}();

// Shows the text up to its first ESC, which may begin a sequence: runs of bytes shown as they are
// go out at once, every other byte as its glyph. Gives the text from that ESC on.
std::string_view showUpToEscape(std::string& out, std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t runStart = at;
    while (at < text.size() && kShownAsItself[static_cast<unsigned char>(text[at])]) ++at;
    out.append(text, runStart, at - runStart);
    if (at == text.size()) break;
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte == kEscape) return text.substr(at);
    appendCp437Glyph(out, byte);
    ++at;
  }
  return {};
}

}  // namespace

// Inside a sequence each byte goes to the scanner; only outside one can text be shown in bulk.
void TerminalWriter::writeText(std::string& out, std::string_view text) {
  while (!text.empty()) {
    if (!scanner_.inSequence()) text = showUpToEscape(out, text);
    if (text.empty()) return;
    writeByte(out, static_cast<unsigned char>(text.front()));
    text.remove_prefix(1);
  }
}

void TerminalWriter::writeByte(std::string& out, unsigned char byte) {
  auto sequence = scanner_.take(byte, text_);
  showText(out);
  if (sequence) showSequence(out, *sequence);
}

void TerminalWriter::writeColour(std::string& out, unsigned char colour) {
  releaseSequence(out);
  if (colours_ == Colours::Omitted) return;
  out += classicAnsiColour(colour);
  colourShown_ = true;
}

void TerminalWriter::endFile(std::string& out) {
  releaseSequence(out);
}

void TerminalWriter::endOutput(std::string& out) {
  if (colourShown_) out += "\x1b[0m";
}

void TerminalWriter::showSequence(std::string& out, const ConsoleSequence& sequence) {
  if (sequence.setsColour() && colours_ == Colours::Omitted) return;
  out += sequence.text;
  colourShown_ = colourShown_ || sequence.setsColour();
}

void TerminalWriter::releaseSequence(std::string& out) {
  scanner_.release(text_);
  showText(out);
}

void TerminalWriter::showText(std::string& out) {
  for (char text : text_) {
    auto byte = static_cast<unsigned char>(text);
    if (movesTheCursor(byte)) {
      out += text;
    } else {
      appendCp437Glyph(out, byte);
    }
  }
  text_.clear();
}

}  // namespace parmoden::atxcat
