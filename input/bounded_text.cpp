#include "input/bounded_text.h"

#include "failure/run_error.h"

namespace parmoden::input {

void BoundedText::refuse() {
  failure::raiseRunError(failure::error_number::kStringTooLong);
}

}  // namespace parmoden::input
