/*
 * Opens a log for reading and finds out its device kind, raising either failure with the caller's
 * program position.
 */
#include "log/open_for_reading.h"

#include "failure/os_error_map.h"

namespace parmoden::log {

OpenedFile openForReading(platform::FileSystem& files, run::OpenFileList& openFiles,
                          const std::string& name, failure::ProgramPosition programPosition) {
  platform::OsResult opened = files.openExisting(name, platform::AccessMode::ReadOnly);
  // The handle is listed before its kind is asked, so a failure there leaves it on the list.
  if (!opened.failed) openFiles.add(platform::handleOf(opened));
  failure::checked(opened, programPosition);
  platform::Handle handle = platform::handleOf(opened);
  auto kind = static_cast<platform::DeviceKind>(
      failure::checked(files.deviceKind(handle), programPosition));
  return OpenedFile{handle, kind};
}

}  // namespace parmoden::log
