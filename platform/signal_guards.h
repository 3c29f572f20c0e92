// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

namespace parmoden::platform {

// A reader of standard output or error that went away must not end the program before it has
// closed its files: the writes then fail, and the report is best effort anyway.
void ignoreBrokenPipes();

// The signals a run must not die of, ignored for the rest of the process: Ctrl+Break (SIGINT)
// does not stop a run, and a file-size limit reaches write as a disk that takes fewer bytes than
// asked (EFBIG) instead of ending the run without its report (SIGXFSZ).
void ignoreSignalsDuringRun();

}  // namespace parmoden::platform
