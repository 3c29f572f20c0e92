// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/file_probe.h"
#include "platform/os_result.h"

namespace parmoden::platform {

// What an open is about to meet, looked at name by name. A sticky, world-writable directory (/tmp,
// /var/tmp) is shared: every user may leave a name there, and only its owner may take it away.
struct LookedAtPath {
  bool lastNameIsLink =
      false;        // the last name as written is a symbolic link, which the open follows
  std::string end;  // the last name reached, past the links of the last name
  std::optional<struct stat> file;             // what lay there, when anything did
  std::optional<struct stat> sharedDirectory;  // the directory of that name, when it is shared
};

// The kernel's fs.protected_symlinks and fs.protected_regular rules, applied whatever those
// settings are, to every name of the path and of the links it meets: in a shared directory a link
// is followed only when the directory's owner or this user owns it, and a file is written only when
// one of them owns it. A file there that has other hard links is not opened at all, since anyone
// may make one to any file. A refusal is access denied, with the rule in its cause.
OsResult<LookedAtPath> lookBeforeOpening(const std::string& path, Access access);

// The same rules for the file that the open gave, which must be the file looked at.
OsOutcome checkOpenedFile(const LookedAtPath& looked, int descriptor, Access access);

// The file itself that the path leads to, past every symbolic link, looked at by these rules.
OsResult<std::string> pathPastLinks(const std::string& path);

// The refusal of an open that the rules refuse.
OsOutcome refusalBy(OpenRule rule);

}  // namespace parmoden::platform
