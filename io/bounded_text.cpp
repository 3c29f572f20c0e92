// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "io/bounded_text.h"

#include "failure/run_error.h"

namespace parmoden::io {

void refuseTooLongString() {
  failure::raiseRunError(failure::error_number::kStringTooLong);
}

void BoundedText::refuse() {
  refuseTooLongString();
}

}  // namespace parmoden::io
