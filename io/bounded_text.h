// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace parmoden::io {

inline constexpr std::size_t kMaxStringLength = 32750;

// The one rule for the length of a string the run makes (a value, a line, a bulletin text): past
// 32,750 bytes it fails with 15.
[[noreturn, gnu::cold, gnu::noinline]] void refuseTooLongString();
inline void refuseLongerThanAString(std::size_t length) {
  if (length > kMaxStringLength) [[unlikely]]
    refuseTooLongString();
}

// Collects the bytes of one configuration value or log line, which may not grow past the longest
// string the run can hold. Length is judged in pieces of 256: a text too long is seen when a
// piece is full or the text complete, and that moment fixes which calls come before the failure.
class BoundedText {
 public:
  static constexpr std::size_t kPieceSize = 256;
  static constexpr std::size_t kMaxStringLength = io::kMaxStringLength;

  void add(char byte) {
    text_.push_back(byte);
    if (text_.size() >= kFirstFullPiecePastTheLimit) refuse();
  }
  void add(std::string_view bytes) {
    text_.append(bytes);
    if (text_.size() >= kFirstFullPiecePastTheLimit) refuse();
  }
  bool empty() const { return text_.empty(); }
  // The whole text, kept until clear(), whose room the next text reuses.
  std::string_view finish() {
    refuseLongerThanAString(text_.size());
    return text_;
  }
  std::string take() {
    finish();
    return std::move(text_);
  }
  void clear() { text_.clear(); }

 private:
  static constexpr std::size_t kFirstFullPiecePastTheLimit =
      (kMaxStringLength / kPieceSize + 1) * kPieceSize;

  [[noreturn, gnu::cold, gnu::noinline]] static void refuse();

  std::string text_;
};

}  // namespace parmoden::io
