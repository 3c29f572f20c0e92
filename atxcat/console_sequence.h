#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace parmoden::atxcat {

// A control sequence of the PC console's ANSI driver, checked and written out afresh.
struct ConsoleSequence {
  std::string text;  // what goes to the user's terminal
  bool setsColour;   // a colour or attribute, which --plain leaves out
};

// The sequence "ESC [ parameters final" when it is one the PC console knew (colours and
// attributes, cursor movement and position, erase in display and line, save and restore of the
// cursor) with every parameter in its range; nothing for any other, which is shown as text.
std::optional<ConsoleSequence> checkedConsoleSequence(std::string_view parameters, char final);

}  // namespace parmoden::atxcat
