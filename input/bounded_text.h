#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace parmoden::input {

// Collects the bytes of one configuration value or log line, which may not grow past the longest
// string the run can hold. Length is judged in pieces of 256: a text too long is seen when a
// piece is full or the text complete, and that moment fixes which calls come before the failure.
class BoundedText {
 public:
  static constexpr std::size_t kPieceSize = 256;
  static constexpr std::size_t kMaxStringLength = 32750;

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
    if (text_.size() > kMaxStringLength) refuse();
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

  [[noreturn]] static void refuse();

  std::string text_;
};

}  // namespace parmoden::input
