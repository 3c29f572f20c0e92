// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "input/whole_writes.h"

#include "failure/os_error_map.h"

namespace parmoden::input {

void writeWhole(platform::FileSystem& files, platform::Handle handle, std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t written = failure::valueOrRaise(files.write(handle, bytes.data(), bytes.size()));
    if (written == 0) failure::raiseRunError(failure::error_number::kDiskFull);
    bytes.remove_prefix(written);
  }
}

void removeLeftOver(platform::FileSystem& files, const std::string& name) {
  platform::OsResult<platform::Done> removed = files.remove(name);
  if (!removed.foundNothing()) failure::valueOrRaise(removed);
}

}  // namespace parmoden::input
