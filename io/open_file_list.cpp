// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "io/open_file_list.h"

#include <algorithm>

#include "failure/os_error_map.h"

namespace parmoden::io {

// What is closed on the way out has nothing left to report to.
void OpenFileList::closeQuietly(platform::Handle handle) {
  static_cast<void>(files_.close(handle));
}

OpenFileList::~OpenFileList() {
  for (platform::Handle handle : newestFirst_) closeQuietly(handle);
}

void OpenFileList::add(platform::Handle handle) {
  try {
    newestFirst_.insert(newestFirst_.begin(), handle);
  } catch (...) {
    closeQuietly(handle);
    throw;
  }
}

platform::Handle OpenFileList::listed(const platform::OsResult<platform::Handle>& opened) {
  if (!opened.failed) add(opened.value);
  return failure::valueOrRaise(opened);
}

void OpenFileList::close(platform::Handle handle) {
  platform::OsResult<platform::Done> closed = files_.close(handle);
  // A refused close has still released the handle on this system, so it leaves the list either way.
  remove(handle);
  failure::valueOrRaise(closed);
}

void OpenFileList::closeAll() {
  while (!newestFirst_.empty()) {
    platform::Handle newest = newestFirst_.front();
    platform::OsResult<platform::Done> closed = files_.close(newest);
    newestFirst_.erase(newestFirst_.begin());
    if (!closed.ok()) break;
  }
}

void OpenFileList::remove(platform::Handle handle) {
  std::erase(newestFirst_, handle);
}

}  // namespace parmoden::io
