// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/file_probe.h"

namespace parmoden::platform {

// Answers from stat(2) and faccessat(2) with the effective user's rights, as open(2), fchown(2),
// rename(2) and unlink(2) would judge.
class PosixFileProbe final : public FileProbe {
 public:
  OsResult<DeviceKind> probeExisting(const std::string& path, Access access) override;
  OsResult<Done> probeCreate(const std::string& path) override;
  OsResult<Done> probeCreateLike(const std::string& path, const std::string& model) override;
  OsResult<Done> probeReplace(const std::string& path) override;
  OsResult<Done> probeRemove(const std::string& path) override;
  std::string lastRefusalHolder() override;
  OsResult<std::string> pathPastLinks(const std::string& path) override;
  std::string currentDirectory() override;
  std::vector<std::string> namesDifferingOnlyInCase(const std::string& path) override;

 private:
  template <typename T>
  OsResult<T> refusedBy(const OsResult<T>& refusal, std::string holder);
  OsResult<Done> probeNamesIn(const std::string& directory, SystemCall call);
  OsResult<Done> probeStickyEntry(const std::string& path, const struct stat& entry,
                                  SystemCall call);

  std::string lastHolder_;
};

}  // namespace parmoden::platform
