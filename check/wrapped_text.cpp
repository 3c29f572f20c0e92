// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "check/wrapped_text.h"

#include <vector>

namespace parmoden::check {
namespace {

constexpr char kSpace = ' ';
constexpr char kQuote = '"';
constexpr std::size_t kHangingIndent = 2;

std::size_t leadingSpaces(std::string_view line) {
  std::size_t count = line.find_first_not_of(kSpace);
  return count == std::string_view::npos ? line.size() : count;
}

// The line cut at its single spaces outside double quotes; the indentation stays with the first.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t at = leadingSpaces(line); at < line.size(); ++at) {
    if (line[at] == kQuote) quoted = !quoted;
    bool single = line[at] == kSpace && line[at - 1] != kSpace && at + 1 < line.size() &&
                  line[at + 1] != kSpace;
    if (quoted || !single) continue;
    words.push_back(line.substr(start, at - start));
    start = at + 1;
  }
  words.push_back(line.substr(start));
  return words;
}

std::string wrappedLine(std::string_view line, std::size_t width) {
  if (line.size() <= width) return std::string(line);
  const std::string indent(leadingSpaces(line) + kHangingIndent, kSpace);
  std::vector<std::string_view> words = wordsOf(line);
  std::string wrapped(words.front());
  std::size_t column = wrapped.size();
  for (std::size_t index = 1; index < words.size(); ++index) {
    std::string_view word = words[index];
    if (column + 1 + word.size() <= width) {
      wrapped += kSpace;
      column += 1;
    } else {
      wrapped += '\n' + indent;
      column = indent.size();
    }
    wrapped += word;
    column += word.size();
  }
  return wrapped;
}

}  // namespace

std::string wrappedToWidth(std::string_view text, std::size_t width) {
  std::string wrapped;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    wrapped += wrappedLine(text.substr(0, end), width);
    if (end == std::string_view::npos) break;
    wrapped += '\n';
    text.remove_prefix(end + 1);
  }
  return wrapped;
}

}  // namespace parmoden::check
