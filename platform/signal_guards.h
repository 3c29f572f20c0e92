#pragma once

namespace parmoden::platform {

// The signals a run must not die of, ignored for the rest of the process: Ctrl+Break (SIGINT)
// does not stop a run, and a file-size limit reaches write as a disk that takes fewer bytes than
// asked (EFBIG) instead of ending the run without its report (SIGXFSZ).
void ignoreSignalsDuringRun();

}  // namespace parmoden::platform
