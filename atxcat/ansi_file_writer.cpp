// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/ansi_file_writer.h"

#include "atxcat/classic_colour.h"

namespace parmoden::atxcat {

void AnsiFileWriter::writeColour(std::string& out, unsigned char colour) {
  out += classicAnsiColour(colour);
}

}  // namespace parmoden::atxcat
