// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "atxcat/display_writer.h"

namespace parmoden::atxcat {

enum class OutputMode {
  Terminal,  // colours and the PC's characters for the user's terminal
  Plain,     // the same without colours
  AnsiFile,  // a classic ANSI file, bytes kept as they are
  HtmlPage,  // a web page of the screen the caller sees
};

// Reads display-file text a piece at a time, as a strict BBS does: a valid "@X" colour code
// becomes its colour, "@X00" and "@XFF" save and restore one, every other byte is text. The writer
// of the output mode turns both into output. A code may be split across pieces.
class ColourCodeFilter {
 public:
  // The page's title goes with HtmlPage alone.
  explicit ColourCodeFilter(OutputMode mode, std::string pageTitle = {});

  // The output for the bytes, holding back the start of a code the piece cuts off. The text
  // between codes goes to the writer in bulk.
  std::string feed(std::string_view bytes);

  // The same output, with every byte taken on its own, through the steps that the bulk path
  // keeps for the bytes that need them: the measure of the bulk path.
  std::string feedByteAtATime(std::string_view bytes);

  // The held-back bytes, shown as they stand since the file ended inside the code.
  std::string endOfFile();

  // What the output needs at its very end, such as the terminal's own colours back.
  std::string endOfOutput();

 private:
  std::string_view takeCode(std::string& out, std::string_view bytes);
  void takeByte(std::string& out, unsigned char byte);
  void releaseHeldBytes(std::string& out);
  void applyCode(std::string& out, unsigned char colour);
  void showColour(std::string& out, unsigned char colour);

  std::unique_ptr<DisplayWriter> writer_;
  std::string held_;  // "@", "@X" or "@X" and one digit
  unsigned char currentColour_ = kLightGreyOnBlack;
  unsigned char savedColour_ = kLightGreyOnBlack;

  static constexpr unsigned char kLightGreyOnBlack = 0x07;
};

}  // namespace parmoden::atxcat
