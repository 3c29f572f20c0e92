#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "failure/run_error.h"

namespace parmoden::log {

// Collects the bytes of one value or line: a fixed stage of 256 bytes that is moved into the
// result each time it fills, so the result grows once per 256 bytes and never past 32,750.
class StagedText {
 public:
  static constexpr std::size_t kStageSize = 256;
  static constexpr std::size_t kMaxStringLength = 32750;

  void add(char byte, failure::ProgramPosition programPosition) {
    stage_[staged_++] = byte;
    if (staged_ == kStageSize) flush(programPosition);
  }
  void add(std::string_view bytes, failure::ProgramPosition programPosition) {
    while (!bytes.empty()) {
      std::size_t piece = std::min(bytes.size(), kStageSize - staged_);
      std::copy_n(bytes.data(), piece, stage_.data() + staged_);
      staged_ += piece;
      bytes.remove_prefix(piece);
      if (staged_ == kStageSize) flush(programPosition);
    }
  }
  bool empty() const { return staged_ == 0 && result_.empty(); }
  std::string take(failure::ProgramPosition programPosition);

 private:
  void flush(failure::ProgramPosition programPosition);

  std::array<char, kStageSize> stage_{};
  std::size_t staged_ = 0;
  std::string result_;
};

// Runs out of memory as the run's own failure rather than as a crash.
template <typename Build>
auto withinMemory(failure::ProgramPosition programPosition, Build build) {
  try {
    return build();
  } catch (const std::bad_alloc&) {
    failure::raiseRunError(failure::error_number::kOutOfMemory, programPosition);
  }
}

}  // namespace parmoden::log
