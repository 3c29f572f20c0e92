// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "atxcat/console_sequence_scanner.h"

#include <string_view>

namespace parmoden::atxcat {
namespace {

constexpr unsigned char kIntroducer = '[';

// Longer than any sequence with the most and largest parameters allowed; holding no more keeps
// a hostile file from growing the held bytes without end.
constexpr std::size_t kLongestSequence = 80;

// The bytes that may stand between "ESC [" and the final byte: parameters and intermediates.
bool isSequenceBody(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x3F;
}

bool isFinalByte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

}  // namespace

std::optional<ConsoleSequence> ConsoleSequenceScanner::take(unsigned char byte, std::string& text) {
  if (sequence_.empty()) {
    if (byte == kEscape) {
      sequence_ += static_cast<char>(byte);
    } else {
      text += static_cast<char>(byte);
    }
    return std::nullopt;
  }
  bool introduced = sequence_.size() > 1;
  if ((!introduced && byte == kIntroducer) ||
      (introduced && isSequenceBody(byte) && sequence_.size() < kLongestSequence)) {
    sequence_ += static_cast<char>(byte);
    return std::nullopt;
  }
  if (introduced && isFinalByte(byte)) return finish(byte, text);
  // Not a sequence of ours after all: the byte that broke it off is read afresh.
  release(text);
  return take(byte, text);
}

void ConsoleSequenceScanner::release(std::string& text) {
  if (sequence_.empty()) return;
  text += sequence_;
  sequence_.clear();
}

std::optional<ConsoleSequence> ConsoleSequenceScanner::finish(unsigned char final,
                                                              std::string& text) {
  auto checked =
      checkedConsoleSequence(std::string_view(sequence_).substr(2), static_cast<char>(final));
  if (!checked) {
    sequence_ += static_cast<char>(final);
    release(text);
    return std::nullopt;
  }
  sequence_.clear();
  return checked;
}

}  // namespace parmoden::atxcat
