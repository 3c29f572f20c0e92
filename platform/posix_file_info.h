// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <sys/stat.h>

#include "platform/file_system.h"

namespace parmoden::platform {

inline DeviceKind deviceKindOf(const struct stat& info) {
  if (S_ISCHR(info.st_mode)) return DeviceKind::CharacterDevice;
  if (S_ISBLK(info.st_mode)) return DeviceKind::BlockDevice;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return DeviceKind::Pipe;
  return DeviceKind::DiskFile;
}

inline FileInfo fileInfoOf(const struct stat& info) {
  return FileInfo{deviceKindOf(info),
                  FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                               static_cast<std::uint64_t>(info.st_ino)},
                  static_cast<std::uint64_t>(info.st_nlink)};
}

}  // namespace parmoden::platform
