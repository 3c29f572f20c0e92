#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace parmoden::input {

// Collects the bytes of one configuration value or log line, which may not grow past the longest
// string the run can hold. Bytes gather in a fixed stage of 256 that is moved into the result each
// time it fills, so the result grows once per 256 bytes.
class BoundedText {
 public:
  static constexpr std::size_t kStageSize = 256;
  static constexpr std::size_t kMaxStringLength = 32750;

  void add(char byte) {
    stage_[staged_++] = byte;
    if (staged_ == kStageSize) flush();
  }
  void add(std::string_view bytes) {
    while (!bytes.empty()) {
      std::size_t piece = std::min(bytes.size(), kStageSize - staged_);
      std::copy_n(bytes.data(), piece, stage_.data() + staged_);
      staged_ += piece;
      bytes.remove_prefix(piece);
      if (staged_ == kStageSize) flush();
    }
  }
  bool empty() const { return staged_ == 0 && result_.empty(); }
  std::string take();

 private:
  void flush();

  std::array<char, kStageSize> stage_;
  std::size_t staged_ = 0;
  std::string result_;
};

}  // namespace parmoden::input
