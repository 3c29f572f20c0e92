// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include "atxcat/display_writer.h"

namespace parmoden::atxcat {

// A classic ANSI file for a BBS that shows ANSI but not "@X" codes: every byte of the text kept as
// it is, every colour as its classic sequence.
class AnsiFileWriter final : public DisplayWriter {
 public:
  void writeText(std::string& out, std::string_view text) override { out += text; }
  void writeByte(std::string& out, unsigned char byte) override { out += static_cast<char>(byte); }
  void writeColour(std::string& out, unsigned char colour) override;
  void endFile(std::string&) override {}
  // No closing reset: the file holds what the display file shows and nothing more.
  void endOutput(std::string&) override {}
};

}  // namespace parmoden::atxcat
