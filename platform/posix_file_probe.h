// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include "platform/file_probe.h"

namespace parmoden::platform {

// Answers from stat(2) and faccessat(2) with the effective user's rights, as open(2) would judge.
class PosixFileProbe final : public FileProbe {
 public:
  OsResult<DeviceKind> probeExisting(const std::string& path, Access access) override;
  OsResult<Done> probeCreate(const std::string& path) override;
  std::string currentDirectory() override;
  std::vector<std::string> namesDifferingOnlyInCase(const std::string& path) override;
};

}  // namespace parmoden::platform
