#include "input/bounded_text.h"

#include "failure/run_error.h"

namespace parmoden::input {

std::string BoundedText::take() {
  flush();
  return std::move(result_);
}

void BoundedText::flush() {
  if (result_.size() + staged_ > kMaxStringLength) {
    failure::raiseRunError(failure::error_number::kStringTooLong);
  }
  result_.append(stage_.data(), staged_);
  staged_ = 0;
}

}  // namespace parmoden::input
