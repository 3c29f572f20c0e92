// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace parmoden::platform {

enum class Access { Read, ReadWrite };

// Asks what an open or a creation would meet without opening or creating anything, so that a dry
// run changes nothing and never waits on a pipe or a device.
class FileProbe {
 public:
  virtual ~FileProbe() = default;

  // The refusal an open of the existing file would get, or what the file is.
  virtual OsResult<DeviceKind> probeExisting(const std::string& path, Access access) = 0;
  // The refusal the creation of the file would get.
  virtual OsResult<Done> probeCreate(const std::string& path) = 0;

  // Where relative names are looked up, for telling a sysop where a file was looked for.
  virtual std::string currentDirectory() = 0;
  // The existing paths that are the given one in another case ("parmoden.cfg" for
  // "PARMODEN.CFG", "QX/QX.LOG" for "qx/qx.log"); relative paths from the current directory.
  virtual std::vector<std::string> namesDifferingOnlyInCase(const std::string& path) = 0;
};

}  // namespace parmoden::platform
