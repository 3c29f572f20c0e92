// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "once/durable_file.h"

#include "failure/os_error_map.h"
#include "input/whole_writes.h"

namespace parmoden::once {
namespace {

[[noreturn]] void refuseStateFileThatIsNoFile() {
  throw failure::RunError(failure::error_number::kDeviceNotFile, {},
                          failure::RunRule::StateFileNotAFile);
}

}  // namespace

std::optional<std::string> readStateFile(platform::FileSystem& files,
                                         input::OpenFileList& openFiles, const std::string& name,
                                         std::size_t largestSize) {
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

void createDurably(platform::FileSystem& files, input::OpenFileList& openFiles,
                   const std::string& name, const std::string& bytes) {
  platform::Handle handle = openFiles.listed(files.create(name));
  input::writeWhole(files, handle, bytes);
  failure::valueOrRaise(files.sync(handle));
  openFiles.close(handle);
}

}  // namespace

void writeNewFileDurably(platform::FileSystem& files, input::OpenFileList& openFiles,
                         const std::string& name, const std::string& bytes) {
  input::removeLeftOver(files, name);
  createDurably(files, openFiles, name, bytes);
}

void replaceFileDurably(platform::FileSystem& files, input::OpenFileList& openFiles,
                        const std::string& name, const std::string& newName,
                        const std::string& bytes) {
  input::removeLeftOver(files, newName);
  try {
    createDurably(files, openFiles, newName, bytes);
    failure::valueOrRaise(files.rename(newName, name));
  } catch (...) {
    removeQuietly(files, newName);
    throw;
  }
  failure::valueOrRaise(files.syncDirectoryOf(name));
}

void removeQuietly(platform::FileSystem& files, const std::string& name) {
  static_cast<void>(files.remove(name));
}

}  // namespace parmoden::once
