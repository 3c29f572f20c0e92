// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <set>
#include <string>

#include "memory_file_system.h"
#include "platform/terminal.h"

namespace parmoden::testing {

// The terminal over the character devices of the files in memory. Its calls are counted, recorded
// and failed among the file system's, one count for both, so that a sweep numbers each of them
// and fails it as it does any call of the file system.
class MemoryTerminal final : public platform::Terminal {
 public:
  explicit MemoryTerminal(MemoryFileSystem& files) : files_(files) {}

  // Devices that poll(2) calls readable even when a read would give nothing, as /dev/null.
  std::set<std::string> readyAtTheirEnd;

  platform::OsResult<platform::Done> setRawMode(platform::Handle handle) override;
  // A byte waits while the device holds bytes beyond the handle's position.
  platform::OsResult<bool> inputWaiting(platform::Handle handle) override;

 private:
  MemoryFileSystem& files_;
};

}  // namespace parmoden::testing
