/*
 * Joins staged bytes to the result under a length limit.
 */
#include "log/staged_text.h"

#include <new>

namespace parmoden::log {

std::string StagedText::take(failure::ProgramPosition programPosition) {
  flush(programPosition);
  return std::move(result_);
}

void StagedText::flush(failure::ProgramPosition programPosition) {
  // Checked before appending: with 32,512 bytes held, 238 staged ones still fit and 239 raise.
  if (result_.size() + staged_ > kMaxStringLength) {
    failure::raiseRunError(failure::error_number::kStringTooLong, programPosition);
  }
  withinMemory(programPosition, [&] { result_.append(stage_.data(), staged_); });
  staged_ = 0;
}

}  // namespace parmoden::log
