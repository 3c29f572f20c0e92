// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "once/durable_file.h"

#include "failure/os_error_map.h"
#include "io/whole_writes.h"

namespace parmoden::once {
namespace {

[[noreturn]] void refuseStateFileThatIsNoFile() {
  throw failure::RunError(failure::error_number::kDeviceNotFile, {},
                          failure::RunRule::StateFileNotAFile);
}

}  // namespace

std::optional<std::string> readStateFile(platform::FileSystem& files, io::OpenFileList& openFiles,
                                         const std::string& name, std::size_t largestSize) {
  platform::OsResult<platform::Handle> opened = files.openStateFile(name);
  if (opened.foundNothing()) return std::nullopt;
  platform::Handle handle = openFiles.listed(opened);
  if (failure::valueOrRaise(files.describe(handle)).kind != platform::DeviceKind::DiskFile)
    refuseStateFileThatIsNoFile();
  std::string bytes(largestSize, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    std::size_t got =
        failure::valueOrRaise(files.read(handle, bytes.data() + filled, bytes.size() - filled));
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  openFiles.close(handle);
  return bytes;
}

namespace {

void createDurably(platform::FileSystem& files, io::OpenFileList& openFiles,
                   const std::string& name, const std::string& bytes) {
  io::fillDurably(files, openFiles, files.create(name),
                  [&](platform::Handle handle) { io::writeWhole(files, handle, bytes); });
}

}  // namespace

void writeNewFileDurably(platform::FileSystem& files, io::OpenFileList& openFiles,
                         const std::string& name, const std::string& bytes) {
  io::removeLeftOver(files, name);
  createDurably(files, openFiles, name, bytes);
}

void replaceFileDurably(platform::FileSystem& files, io::OpenFileList& openFiles,
                        const std::string& name, const std::string& newName,
                        const std::string& bytes) {
  io::removeLeftOver(files, newName);
  io::replaceByRename(files, newName, name,
                      [&] { createDurably(files, openFiles, newName, bytes); });
  failure::valueOrRaise(files.syncDirectoryOf(name));
}

}  // namespace parmoden::once
