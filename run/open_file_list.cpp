#include "run/open_file_list.h"

#include <algorithm>

#include "failure/os_error_map.h"

namespace parmoden::run {

OpenFileList::~OpenFileList() {
  for (platform::Handle handle : newestFirst_) files_.close(handle);
}

void OpenFileList::add(platform::Handle handle) {
  newestFirst_.insert(newestFirst_.begin(), handle);
}

void OpenFileList::close(platform::Handle handle, failure::ProgramPosition programPosition) {
  platform::OsResult closed = files_.close(handle);
  // A refused close has still released the handle on this system, so it leaves the list either way.
  remove(handle);
  failure::checked(closed, programPosition);
}

void OpenFileList::closeAll() {
  while (!newestFirst_.empty()) {
    platform::Handle newest = newestFirst_.front();
    platform::OsResult closed = files_.close(newest);
    newestFirst_.erase(newestFirst_.begin());
    if (failure::errorNumberOf(closed) != 0) break;
  }
}

void OpenFileList::remove(platform::Handle handle) {
  std::erase(newestFirst_, handle);
}

}  // namespace parmoden::run
