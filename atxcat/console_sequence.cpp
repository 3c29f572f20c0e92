// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/console_sequence.h"

#include <algorithm>
#include <array>
#include <vector>

namespace parmoden::atxcat {
namespace {

// Far above what any screen needs, far below what could strain a terminal or overflow a count.
constexpr int kLargestParameter = 999;
constexpr std::size_t kMostParameters = 16;
constexpr int kNotGiven = -1;

// The attributes the PC console knew: reset, bold, underline, blink, reverse, concealed, and the
// eight foreground and eight background colours.
bool isConsoleAttribute(int value) {
  constexpr std::array<int, 6> kAttributes = {0, 1, 4, 5, 7, 8};
  return std::ranges::find(kAttributes, value) != kAttributes.end() ||
         (value >= 30 && value <= 37) || (value >= 40 && value <= 47);
}

// The numbers between the semicolons (kNotGiven for an empty one), or nothing when the text holds
// anything but digits and semicolons, too many numbers or one too large.
std::optional<std::vector<int>> parameterValues(std::string_view parameters) {
  std::vector<int> values;
  if (parameters.empty()) return values;
  values.push_back(kNotGiven);
  for (char byte : parameters) {
    if (byte == ';') {
      if (values.size() == kMostParameters) return std::nullopt;
      values.push_back(kNotGiven);
    } else if (byte >= '0' && byte <= '9') {
      int value = std::max(values.back(), 0) * 10 + (byte - '0');
      if (value > kLargestParameter) return std::nullopt;
      values.back() = value;
    } else {
      return std::nullopt;
    }
  }
  return values;
}

int valueOr(const std::vector<int>& values, std::size_t index, int fallback) {
  return index < values.size() && values[index] != kNotGiven ? values[index] : fallback;
}

// A count or position of 0 means 1 to the console, as does one not given.
int countAt(const std::vector<int>& values, std::size_t index) {
  return std::max(valueOr(values, index, 1), 1);
}

std::optional<ConsoleSequence> attributes(const std::vector<int>& values) {
  if (values.empty()) return ConsoleSequence{ConsoleCommand::Attributes, {0}, "\x1b[0m"};
  ConsoleSequence sequence{ConsoleCommand::Attributes, {}, "\x1b["};
  for (std::size_t index = 0; index < values.size(); ++index) {
    int value = valueOr(values, index, 0);
    if (!isConsoleAttribute(value)) return std::nullopt;
    if (index > 0) sequence.text += ';';
    sequence.text += std::to_string(value);
    sequence.values.push_back(value);
  }
  sequence.text += 'm';
  return sequence;
}

ConsoleCommand cursorMoveCommand(char final) {
  switch (final) {
    case 'A':
      return ConsoleCommand::CursorUp;
    case 'B':
      return ConsoleCommand::CursorDown;
    case 'C':
      return ConsoleCommand::CursorForward;
    default:
      return ConsoleCommand::CursorBack;
  }
}

std::optional<ConsoleSequence> cursorMove(const std::vector<int>& values, char final) {
  if (values.size() > 1) return std::nullopt;
  int count = countAt(values, 0);
  return ConsoleSequence{
      cursorMoveCommand(final), {count}, "\x1b[" + std::to_string(count) + final};
}

std::optional<ConsoleSequence> cursorPosition(const std::vector<int>& values) {
  if (values.size() > 2) return std::nullopt;
  int row = countAt(values, 0);
  int column = countAt(values, 1);
  return ConsoleSequence{ConsoleCommand::CursorPosition,
                         {row, column},
                         "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H'};
}

// Erasing the whole display also took the PC console's cursor home; a terminal's stays put.
std::optional<ConsoleSequence> eraseInDisplayOrLine(const std::vector<int>& values, char final) {
  constexpr int kWhole = 2;
  int extent = valueOr(values, 0, 0);
  if (values.size() > 1 || extent > kWhole) return std::nullopt;
  ConsoleSequence sequence{
      final == 'J' ? ConsoleCommand::EraseInDisplay : ConsoleCommand::EraseInLine,
      {extent},
      "\x1b[" + std::to_string(extent) + final};
  if (final == 'J' && extent == kWhole) sequence.text += "\x1b[H";
  return sequence;
}

std::optional<ConsoleSequence> cursorSaveOrRestore(std::string_view parameters, char final) {
  if (!parameters.empty()) return std::nullopt;
  return ConsoleSequence{final == 's' ? ConsoleCommand::SaveCursor : ConsoleCommand::RestoreCursor,
                         {},
                         std::string("\x1b[") + final};
}

}  // namespace

std::optional<ConsoleSequence> checkedConsoleSequence(std::string_view parameters, char final) {
  if (final == 's' || final == 'u') return cursorSaveOrRestore(parameters, final);
  auto values = parameterValues(parameters);
  if (!values) return std::nullopt;
  switch (final) {
    case 'm':
      return attributes(*values);
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      return cursorMove(*values, final);
    case 'H':
    case 'f':
      return cursorPosition(*values);
    case 'J':
    case 'K':
      return eraseInDisplayOrLine(*values, final);
    default:
      return std::nullopt;
  }
}

}  // namespace parmoden::atxcat
