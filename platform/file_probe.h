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
  // The same for a new file that is then given the owner, group and permissions of the model.
  virtual OsResult<Done> probeCreateLike(const std::string& path, const std::string& model) = 0;
  // The refusal a rename of a new file of the same directory over the path would get.
  virtual OsResult<Done> probeReplace(const std::string& path) = 0;
  // The refusal the removal of the name would get; nothing there is "not found".
  virtual OsResult<Done> probeRemove(const std::string& path) = 0;
  // What the last refusal for want of a right ran into, for a sysop to mend: the file or
  // directory, its owner, group and mode, and the user asking; empty when no right was wanting.
  virtual std::string lastRefusalHolder() = 0;
  // As FileSystem::pathPastLinks: the file itself that the path leads to, past every link.
  virtual OsResult<std::string> pathPastLinks(const std::string& path) = 0;

  // Where relative names are looked up, for telling a sysop where a file was looked for.
  virtual std::string currentDirectory() = 0;
  // The existing paths that are the given one in another case ("parmoden.cfg" for
  // "PARMODEN.CFG", "QX/QX.LOG" for "qx/qx.log"); relative paths from the current directory.
  virtual std::vector<std::string> namesDifferingOnlyInCase(const std::string& path) = 0;
};

}  // namespace parmoden::platform
