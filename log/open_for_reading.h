#pragma once

#include <string>

#include "failure/run_error.h"
#include "platform/file_system.h"
#include "run/open_file_list.h"

namespace parmoden::log {

struct OpenedFile {
  platform::Handle handle;
  platform::DeviceKind kind;
};

// Opens an existing file for reading only, never creating it, and enters it on the run's list of
// open files as soon as the system hands out the handle.
OpenedFile openForReading(platform::FileSystem& files, run::OpenFileList& openFiles,
                          const std::string& name, failure::ProgramPosition programPosition);

}  // namespace parmoden::log
