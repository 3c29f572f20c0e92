// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "once/durable_file.h"

#include "failure/os_error_map.h"
#include "input/open_for_reading.h"
#include "input/whole_writes.h"

namespace parmoden::once {
namespace {

std::optional<std::string> readOpenedSmallFile(platform::FileReader& files,
                                               input::OpenFileList& openFiles,
                                               platform::OsResult<platform::Handle> opened,
                                               std::size_t largestSize) {
  if (opened.foundNothing()) return std::nullopt;
  platform::Handle handle = openFiles.listed(opened);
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

}  // namespace

std::optional<std::string> readSmallFile(platform::FileReader& files,
                                         input::OpenFileList& openFiles, const std::string& name,
                                         std::size_t largestSize) {
  return readOpenedSmallFile(files, openFiles, files.openForReading(name), largestSize);
}

std::optional<std::string> readOwnSmallFile(platform::FileSystem& files,
                                            input::OpenFileList& openFiles, const std::string& name,
                                            std::size_t largestSize) {
  return readOpenedSmallFile(files, openFiles, files.openForUpdate(name), largestSize);
}

void writeNewFileDurably(platform::FileSystem& files, input::OpenFileList& openFiles,
                         const std::string& name, const std::string& bytes) {
  input::removeLeftOver(files, name);
  platform::Handle handle = openFiles.listed(files.create(name));
  input::writeWhole(files, handle, bytes);
  failure::valueOrRaise(files.sync(handle));
  openFiles.close(handle);
}

void removeQuietly(platform::FileSystem& files, const std::string& name) {
  static_cast<void>(files.remove(name));
}

}  // namespace parmoden::once
