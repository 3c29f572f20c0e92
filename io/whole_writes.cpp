// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "io/whole_writes.h"

#include <algorithm>
#include <memory>

#include "failure/os_error_map.h"

namespace parmoden::io {
namespace {

constexpr std::size_t kCopyPieceLength = 65536;

void copyByReadsAndWrites(platform::FileSystem& files, platform::Handle from, std::uint64_t offset,
                          std::uint64_t end, platform::Handle to) {
  const auto piece = std::make_unique_for_overwrite<char[]>(kCopyPieceLength);
  failure::valueOrRaise(files.seek(from, offset, platform::SeekOrigin::Start));
  while (offset < end) {
    // The minimum is taken in 64 bits before narrowing. With 70000 bytes to go, the rounds ask for
    // 65536 and then, if that came whole, 4464.
    const auto asked =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCopyPieceLength, end - offset));
    std::size_t got = failure::valueOrRaise(files.read(from, piece.get(), asked));
    if (got == 0) failure::raiseRunError(failure::error_number::kNothingLeftToRead);
    // Only the bytes that arrived are written, since a read may give fewer than asked.
    writeWhole(files, to, std::string_view(piece.get(), got));
    offset += got;
  }
}

}  // namespace

void writeWhole(platform::FileSystem& files, platform::Handle handle, std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t written = failure::valueOrRaise(files.write(handle, bytes.data(), bytes.size()));
    // Without this a write that takes nothing would repeat forever.
    if (written == 0) failure::raiseRunError(failure::error_number::kDiskFull);
    bytes.remove_prefix(written);
  }
}

void copyWhole(platform::FileSystem& files, platform::Handle from, std::uint64_t offset,
               std::uint64_t count, platform::Handle to) {
  const std::uint64_t end = offset + count;
  // One call may copy less than asked, so the rest is asked for again: from offset 100 with count
  // 50, a first copy of 30 leaves 20 to copy from 130.
  while (offset < end) {
    platform::OsResult<std::size_t> copied =
        files.copyRange(from, offset, to, static_cast<std::size_t>(end - offset));
    // A refusal copied nothing; a device error may have come with bytes copied.
    if (copied.refused() || (copied.ok() && copied.value == 0)) {
      // This goes on from the offset reached, not from the first one, so bytes already copied are
      // not written twice.
      copyByReadsAndWrites(files, from, offset, end, to);
      return;
    }
    // A device error is raised here instead of falling back, because the count already copied
    // would be uncertain.
    offset += failure::valueOrRaise(copied);
  }
}

void removeLeftOver(platform::FileSystem& files, const std::string& name) {
  platform::OsResult<platform::Done> removed = files.remove(name);
  if (!removed.foundNothing()) failure::valueOrRaise(removed);
}

void removeQuietly(platform::FileSystem& files, const std::string& name) {
  static_cast<void>(files.remove(name));
}

void fillDurably(platform::FileSystem& files, OpenFileList& openFiles,
                 const platform::OsResult<platform::Handle>& created,
                 const std::function<void(platform::Handle)>& fill) {
  // Listed before it is filled, the handle is still closed by the list if fill or the sync raises.
  platform::Handle handle = openFiles.listed(created);
  fill(handle);
  // The sync precedes the close because it needs the open handle, and its failure must stop the
  // caller from taking the file as complete.
  failure::valueOrRaise(files.sync(handle));
  openFiles.close(handle);
}

void replaceByRename(platform::FileSystem& files, const std::string& newName,
                     const std::string& name, const std::function<void()>& writeNew) {
  try {
    writeNew();
    // The rename stands inside the try so that its refusal also clears away the new name.
    failure::valueOrRaise(files.rename(newName, name));
  } catch (...) {
    removeQuietly(files, newName);
    throw;
  }
}

}  // namespace parmoden::io
