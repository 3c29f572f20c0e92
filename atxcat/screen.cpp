// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/screen.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "atxcat/classic_colour.h"
#include "atxcat/cp437.h"

namespace parmoden::atxcat {
namespace {

constexpr unsigned char kLightGreyOnBlack = 0x07;
constexpr ScreenCell kUnwritten = {' ', kLightGreyOnBlack};
constexpr int kTabWidth = 8;

// Colour bits: the bright foreground that bold gives, the background's bit 3 that blink sets
// (drawn bright, as a board's art means it), the three hue bits of each half.
constexpr unsigned char kBright = 0x08;
constexpr unsigned char kBrightBackground = 0x80;
constexpr unsigned char kForegroundHue = 0x07;
constexpr unsigned char kBackgroundHue = 0x70;

// The console's attribute numbers.
constexpr int kReset = 0;
constexpr int kBold = 1;
constexpr int kBlink = 5;
constexpr int kReverse = 7;
constexpr int kConcealed = 8;
constexpr int kFirstForeground = 30;
constexpr int kFirstBackground = 40;
constexpr int kHues = 8;

// The extents of an erase: from the cursor on, up to the cursor, all.
constexpr int kToTheEnd = 0;
constexpr int kToTheCursor = 1;
constexpr int kWhole = 2;

bool hasBlackBackground(unsigned char colour) {
  return (colour >> 4) == 0;
}

// The colour with the bits of field replaced by bits, which lie within it.
unsigned char withField(unsigned char colour, unsigned char field, unsigned char bits) {
  return (colour & ~field) | bits;
}

// The attribute byte keeps the background's hue in bits 4 to 6.
unsigned char asBackgroundHue(unsigned char hue) {
  return (hue << 4) & kBackgroundHue;
}

std::size_t index(int count) {
  return static_cast<std::size_t>(count);
}

// Every byte of a cursor's move lies below the first printable one.
bool isGlyph(char byte) {
  auto value = static_cast<unsigned char>(byte);
  return value >= ' ' || !movesTheCursor(value);
}

}  // namespace

Screen::Screen() : rows_(1), colour_(kLightGreyOnBlack) {}

void Screen::show(unsigned char byte) {
  switch (byte) {
    case '\r':
      column_ = 0;
      break;
    // A lone LF starts a new line, as it does on the user's terminal and in the renderers.
    case '\n':
      moveToNextRow(false);
      break;
    case '\t':
      column_ = std::min((column_ / kTabWidth + 1) * kTabWidth, kColumns - 1);
      break;
    case '\b':
      column_ = std::max(column_ - 1, 0);
      break;
    default:
      writeGlyph(byte);
  }
}

std::size_t Screen::show(std::string_view text) {
  std::size_t shown = 0;
  while (shown < text.size() && !hasRowsScrolledOff()) {
    std::size_t glyphs = writeGlyphs(text.substr(shown));
    if (glyphs == 0) {
      show(static_cast<unsigned char>(text[shown]));
      glyphs = 1;
    }
    shown += glyphs;
  }
  return shown;
}

void Screen::setColour(unsigned char colour) {
  colour_ = colour;
  reverse_ = false;
  concealed_ = false;
}

void Screen::apply(const ConsoleSequence& sequence) {
  const std::vector<int>& values = sequence.values;
  switch (sequence.command) {
    case ConsoleCommand::Attributes:
      setAttributes(values);
      break;
    case ConsoleCommand::CursorUp:
      row_ = std::max(row_ - values[0], 0);
      break;
    case ConsoleCommand::CursorDown:
      moveToRow(std::min(row_ + values[0], kRows - 1));
      break;
    case ConsoleCommand::CursorForward:
      column_ = std::min(column_ + values[0], kColumns - 1);
      break;
    case ConsoleCommand::CursorBack:
      column_ = std::max(column_ - values[0], 0);
      break;
    case ConsoleCommand::CursorPosition:
      moveToRow(std::min(values[0], kRows) - 1);
      column_ = std::min(values[1], kColumns) - 1;
      break;
    case ConsoleCommand::EraseInDisplay:
      eraseInDisplay(values[0]);
      break;
    case ConsoleCommand::EraseInLine:
      eraseInLine(values[0]);
      break;
    case ConsoleCommand::SaveCursor:
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case ConsoleCommand::RestoreCursor:
      moveToRow(savedRow_);
      column_ = savedColumn_;
      break;
  }
}

void Screen::takeRowsScrolledOff(std::vector<ScreenRow>& rows) {
  rows.clear();
  rows.swap(scrolledOff_);
}

std::vector<ScreenRow> Screen::takeRowsOnScreen() {
  std::vector<ScreenRow> rows(std::make_move_iterator(rows_.begin()),
                              std::make_move_iterator(rows_.end()));
  rows_.assign(1, ScreenRow{});
  row_ = 0;
  column_ = 0;
  return rows;
}

// The PC console moved on to the next row as soon as the last column was written, so a line of
// exactly 80 columns is followed by an empty row.
void Screen::writeGlyph(unsigned char byte) {
  RowCells& cells = rows_[index(row_)].cells;
  if (cells.size() <= index(column_)) cells.resize(index(column_) + 1, kUnwritten);
  cells[index(column_)] = {byte, shownColour()};
  if (++column_ == kColumns) moveToNextRow(true);
}

// Writes the glyphs that begin the text, up to a cursor's move or the row's end; gives how many
// it wrote.
std::size_t Screen::writeGlyphs(std::string_view text) {
  std::string_view glyphs = text.substr(0, index(kColumns - column_));
  glyphs = std::string_view(glyphs.begin(), std::ranges::find_if_not(glyphs, isGlyph));
  if (glyphs.empty()) return 0;
  RowCells& cells = rows_[index(row_)].cells;
  if (cells.size() < index(column_)) cells.resize(index(column_), kUnwritten);
  std::ranges::transform(glyphs, cells.data() + column_,
                         [colour = shownColour()](char byte) -> ScreenCell {
                           return {static_cast<unsigned char>(byte), colour};
                         });
  column_ += static_cast<int>(glyphs.size());
  cells.growTo(index(column_));
  if (column_ == kColumns) moveToNextRow(true);
  return glyphs.size();
}

void Screen::moveToNextRow(bool wrapping) {
  column_ = 0;
  if (row_ + 1 < kRows) {
    ++row_;
    if (index(row_) == rows_.size()) rows_.push_back(ScreenRow{{}, wrapping});
    return;
  }
  scrolledOff_.push_back(std::move(rows_.front()));
  rows_.pop_front();
  rows_.push_back(ScreenRow{{}, wrapping});
}

void Screen::moveToRow(int row) {
  row_ = row;
  if (rows_.size() <= index(row_)) rows_.resize(index(row_) + 1);
}

void Screen::setAttributes(const std::vector<int>& values) {
  for (int value : values) {
    if (value == kReset) {
      setColour(kLightGreyOnBlack);
    } else if (value == kBold) {
      colour_ |= kBright;
    } else if (value == kBlink) {
      colour_ |= kBrightBackground;
    } else if (value == kReverse) {
      reverse_ = true;
    } else if (value == kConcealed) {
      concealed_ = true;
    } else if (value >= kFirstForeground && value < kFirstForeground + kHues) {
      colour_ = withField(colour_, kForegroundHue, pcHueOfAnsi(value - kFirstForeground));
    } else if (value >= kFirstBackground && value < kFirstBackground + kHues) {
      colour_ = withField(colour_, kBackgroundHue,
                          asBackgroundHue(pcHueOfAnsi(value - kFirstBackground)));
    }
    // Underline (4) shows nothing on a colour screen.
  }
}

// The cursor's row is erased as a line with the same extent; the rows above and below as a whole.
void Screen::eraseInDisplay(int extent) {
  for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
    if (row == row_) {
      eraseInLine(extent);
    } else if ((row > row_ && extent != kToTheCursor) || (row < row_ && extent != kToTheEnd)) {
      erase(rows_[index(row)], 0, kColumns);
    }
  }
  // Erasing the whole display also took the console's cursor home.
  if (extent == kWhole) {
    row_ = 0;
    column_ = 0;
  }
}

void Screen::eraseInLine(int extent) {
  ScreenRow& row = rows_[index(row_)];
  if (extent == kToTheEnd) {
    erase(row, column_, kColumns);
  } else if (extent == kToTheCursor) {
    erase(row, 0, column_ + 1);
  } else {
    erase(row, 0, kColumns);
  }
}

// Erased cells are blanks in the current colour; on black they look like cells never written,
// so a row that is erased to its end on black simply ends sooner.
void Screen::erase(ScreenRow& row, int fromColumn, int toColumn) {
  ScreenCell blank = {' ', shownColour()};
  RowCells& cells = row.cells;
  if (index(toColumn) >= cells.size() && hasBlackBackground(blank.colour)) {
    cells.resize(std::min(cells.size(), index(fromColumn)), blank);
    return;
  }
  if (cells.size() < index(toColumn)) cells.resize(index(toColumn), kUnwritten);
  std::fill(cells.begin() + fromColumn, cells.begin() + toColumn, blank);
}

// Reverse swaps the hues and leaves the bright bit with the foreground and bit 3 with the
// background, as the console's attribute byte does; concealed text takes the background's colour.
unsigned char Screen::shownColour() const {
  unsigned char foreground = colour_ & 0x0F;
  unsigned char background = colour_ >> 4;
  if (reverse_) {
    foreground = static_cast<unsigned char>((background & kForegroundHue) | (colour_ & kBright));
    background = static_cast<unsigned char>((colour_ & kForegroundHue) | (background & kBright));
  }
  if (concealed_) foreground = background;
  return static_cast<unsigned char>(background << 4 | foreground);
}

}  // namespace parmoden::atxcat
