// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

#include "atxcat/console_sequence.h"

namespace parmoden::atxcat {

// One character cell: the byte the display file put there and the PC colour it shows in.
struct ScreenCell {
  unsigned char byte;
  unsigned char colour;

  bool operator==(const ScreenCell&) const = default;
};

// The cells of a row from the first column to the last one written, or erased in a colour; the
// cells beyond show the black of a screen nothing was written on. A row is never wider than the
// screen, so its cells are kept in place rather than on the heap.
class RowCells {
 public:
  static constexpr std::size_t kCapacity = 80;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  ScreenCell* data() { return cells_.data(); }
  const ScreenCell* data() const { return cells_.data(); }
  ScreenCell* begin() { return data(); }
  ScreenCell* end() { return data() + size_; }
  const ScreenCell* begin() const { return data(); }
  const ScreenCell* end() const { return data() + size_; }
  ScreenCell& operator[](std::size_t at) { return cells_[at]; }
  const ScreenCell& operator[](std::size_t at) const { return cells_[at]; }

  // As a vector's: the cells added, up to the row's width, hold the fill.
  void resize(std::size_t size, ScreenCell fill) {
    if (size > size_) std::fill(end(), data() + size, fill);
    size_ = size;
  }
  // Makes the row at least this long, with the cells written in place past its end.
  void growTo(std::size_t size) { size_ = std::max(size_, size); }

 private:
  std::array<ScreenCell, kCapacity> cells_{};
  std::size_t size_ = 0;
};

struct ScreenRow {
  RowCells cells;
  bool wrapped = false;  // begun because the text ran past the last column of the row above
};

// The caller's screen of 80 columns and 25 rows, as the PC console draws a display file on it:
// each glyph where the cursor stands, a line longer than the screen wrapped onto the next row,
// the console's cursor movements and erasing, the colours, and a scroll at a line end on the
// bottom row. A row that scrolls off the top can no longer change and is handed on.
class Screen {
 public:
  static constexpr int kColumns = static_cast<int>(RowCells::kCapacity);
  static constexpr int kRows = 25;

  Screen();

  // Shows the byte's glyph where the cursor stands; CR, LF, TAB and backspace move the cursor.
  void show(unsigned char byte);
  // The same for each byte, with the glyphs that fit in the cursor's row written at once, up to
  // the byte that scrolls a row off the top; gives how many bytes it showed. The row is then to
  // be taken before the rest is shown, so that no more than a row waits.
  std::size_t show(std::string_view text);
  // An @X code's colour, which also ends reverse and concealed text as the console's reset does.
  void setColour(unsigned char colour);
  void apply(const ConsoleSequence& sequence);

  bool hasRowsScrolledOff() const { return !scrolledOff_.empty(); }
  // The rows that scrolled off the top since the last call, top first, in place of what rows
  // held; the two lists swap their room, so neither is made anew for every row.
  void takeRowsScrolledOff(std::vector<ScreenRow>& rows);
  // The rows on the screen, from its top to the lowest row the cursor reached.
  std::vector<ScreenRow> takeRowsOnScreen();

 private:
  void writeGlyph(unsigned char byte);
  std::size_t writeGlyphs(std::string_view text);
  void moveToNextRow(bool wrapping);
  void moveToRow(int row);
  void setAttributes(const std::vector<int>& values);
  void eraseInDisplay(int extent);
  void eraseInLine(int extent);
  void erase(ScreenRow& row, int fromColumn, int toColumn);
  unsigned char shownColour() const;

  std::deque<ScreenRow> rows_;  // from the screen's top row; the cursor's row is always there
  std::vector<ScreenRow> scrolledOff_;
  int row_ = 0;
  int column_ = 0;
  int savedRow_ = 0;
  int savedColumn_ = 0;
  unsigned char colour_;
  bool reverse_ = false;
  bool concealed_ = false;
};

}  // namespace parmoden::atxcat
