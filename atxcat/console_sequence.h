// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parmoden::atxcat {

// What a sequence of the PC console's ANSI driver tells the screen to do.
enum class ConsoleCommand {
  Attributes,
  CursorUp,
  CursorDown,
  CursorForward,
  CursorBack,
  CursorPosition,
  EraseInDisplay,
  EraseInLine,
  SaveCursor,
  RestoreCursor,
};

// A control sequence of the PC console's ANSI driver, checked and written out afresh.
struct ConsoleSequence {
  ConsoleCommand command;
  // As the console takes them: every attribute (0 for an empty one, one 0 when none is given), a
  // count of at least 1, a row and a column from 1 on, an erase extent from 0 to 2; none for the
  // cursor's save and restore.
  std::vector<int> values;
  std::string text;  // what goes to the user's terminal

  bool setsColour() const { return command == ConsoleCommand::Attributes; }  // --plain drops it
};

// The sequence "ESC [ parameters final" when it is one the PC console knew (colours and
// attributes, cursor movement and position, erase in display and line, save and restore of the
// cursor) with every parameter in its range; nothing for any other, which is shown as text.
std::optional<ConsoleSequence> checkedConsoleSequence(std::string_view parameters, char final);

}  // namespace parmoden::atxcat
