// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/terminal_writer.h"

#include "atxcat/classic_colour.h"
#include "atxcat/cp437.h"

namespace parmoden::atxcat {
namespace {

// The PC console moved the cursor on these, as a terminal does; it showed every other control
// byte as a glyph.
bool movesTheCursor(unsigned char byte) {
  return byte == '\r' || byte == '\n' || byte == '\t' || byte == '\b';
}

}  // namespace

void TerminalWriter::writeText(std::string& out, unsigned char byte) {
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
