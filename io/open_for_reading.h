// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>

#include "io/open_file_list.h"
#include "platform/file_system.h"

namespace parmoden::io {

struct OpenedFile {
  platform::Handle handle = -1;
  platform::FileInfo info;
};

// Opens an existing file for reading only, never creating it, and enters it on the run's list of
// open files as soon as the system hands out the handle.
OpenedFile openForReading(platform::FileReader& files, OpenFileList& openFiles,
                          const std::string& name);

}  // namespace parmoden::io
