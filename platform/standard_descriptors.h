// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

namespace parmoden::platform {

// A scheduler or a daemon may start a program with standard input, output or error closed. A file
// opened then takes the lowest free number, so the bulletin could become "standard error" and get
// the failure report written into it. Called first thing, before anything is opened, this puts
// /dev/null on each of descriptors 0, 1 and 2 that is closed: opened the other way round (write
// only for input, read only for output and error), so that a read or write there still fails as
// on the closed descriptor, and nothing else about the run changes. Where /dev/null cannot be
// opened, a path descriptor of the root directory takes the number instead.
void occupyClosedStandardDescriptors();

}  // namespace parmoden::platform
