// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>

namespace parmoden::check {

// What an error number of the failure report means, in a few words for the sysop.
std::string errorMeaning(int errorNumber);

}  // namespace parmoden::check
