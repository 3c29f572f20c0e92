// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <vector>

namespace parmoden::atxcat::page_reader {

// A cell of the page as a reader that knows only the converter's markup sees it.
struct PageCell {
  std::string glyph;  // one character, in UTF-8
  char background;    // the PC colour's hexadecimal digit
  char foreground;    // the same, or '-' for a blank, whose foreground nobody sees
};

struct PageRow {
  std::vector<PageCell> cells;
  bool wrapped = false;  // the line break before it is the hidden one of a wrapped line

  std::string text() const;
  // Two digits per cell, background and foreground.
  std::string colours() const;
};

struct ReadPage {
  std::string error;  // what was not the converter's markup, empty when all was
  std::string title;
  std::vector<PageRow> rows;
  int elements = 0;  // of the colour runs

  std::vector<std::string> texts() const;
};

// Reads a page strictly: the fixed head with its title, then in the block only runs of a colour,
// the hidden break of a wrapped line, line ends, the five character references and text without
// control characters; anything else is reported as an error.
ReadPage readPage(const std::string& page);

}  // namespace parmoden::atxcat::page_reader
