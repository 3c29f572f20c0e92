#include "input/open_for_reading.h"

#include "failure/os_error_map.h"

namespace parmoden::input {

OpenedFile openForReading(platform::FileReader& files, OpenFileList& openFiles,
                          const std::string& name) {
  platform::OsResult<platform::Handle> opened = files.openForReading(name);
  if (!opened.failed) openFiles.add(opened.value);
  platform::Handle handle = failure::valueOrRaise(opened);
  return OpenedFile{handle, failure::valueOrRaise(files.describe(handle))};
}

}  // namespace parmoden::input
