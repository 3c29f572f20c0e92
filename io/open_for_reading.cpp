// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "io/open_for_reading.h"

#include "failure/os_error_map.h"

namespace parmoden::io {

// Listing comes before describe, so when describe raises, the handle is already on the list and
// gets closed with it.
OpenedFile openForReading(platform::FileReader& files, OpenFileList& openFiles,
                          const std::string& name) {
  platform::Handle handle = openFiles.listed(files.openForReading(name));
  return OpenedFile{handle, failure::valueOrRaise(files.describe(handle))};
}

}  // namespace parmoden::io
