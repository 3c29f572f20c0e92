// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "memory_terminal.h"

namespace parmoden::testing {

using platform::Done;
using platform::OsResult;

OsResult<Done> MemoryTerminal::setRawMode(platform::Handle handle) {
  if (auto fault = files_.begin({CallKind::SetRawMode, {}, {}, files_.fileOf(handle)}))
    return OsResult<Done>::failureOf(*fault);
  return files_.finish(OsResult<Done>::success());
}

OsResult<bool> MemoryTerminal::inputWaiting(platform::Handle handle) {
  if (auto fault = files_.begin({CallKind::InputWaiting, {}, {}, files_.fileOf(handle)}))
    return OsResult<bool>::failureOf(*fault);
  const MemoryFileSystem::OpenFile& file = files_.open_.at(handle);
  bool waiting =
      file.position < files_.files[file.path].size() || readyAtTheirEnd.contains(file.path);
  return files_.finish(OsResult<bool>::success(waiting));
}

}  // namespace parmoden::testing
