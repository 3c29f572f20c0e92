// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/dry_run_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace parmoden::platform {
namespace {

constexpr std::uint64_t kStandInDevice = std::numeric_limits<std::uint64_t>::max();

}  // namespace

std::string DryRunFileSystem::takeRefusalHolder() {
  return std::exchange(refusalHolder_, {});
}

template <typename T>
OsResult<T> DryRunFileSystem::judged(OsResult<T> probed) {
  // A refusal the run passes over (a removal that finds nothing) keeps the account of one before.
  if (std::string holder = probe_.lastRefusalHolder(); probed.failed && !holder.empty())
    refusalHolder_ = std::move(holder);
  return probed;
}

OsResult<Handle> DryRunFileSystem::openForReading(const std::string& path) {
  return openPlainFile(path, probeExisting(path, Access::Read));
}

// A name the run has removed leads nowhere for the rest of the run, whatever is still on disk.
OsResult<DeviceKind> DryRunFileSystem::probeExisting(const std::string& path, Access access) {
  if (removedHere_.contains(path))
    return OsResult<DeviceKind>::refusal(os_error::kFileNotFound, {SystemCall::Open, ENOENT});
  return judged(probe_.probeExisting(path, access));
}

OsResult<Handle> DryRunFileSystem::openForUpdate(const std::string& path) {
  OsResult<Handle> opened =
      openPlainFile(path, judged(probe_.probeExisting(path, Access::ReadWrite)));
  if (opened.ok() && !standInFor(opened.value)) {
    Written& written = written_[opened.value];
    written.file = opened.value;
    written.path = path;
  }
  return opened;
}

OsResult<Handle> DryRunFileSystem::openStateFile(const std::string& path) {
  return openPlainFile(path, probeExisting(path, Access::ReadWrite));
}

// The probe has judged the open; a plain file is then opened for reading only, so the run's
// reads and seeks see its bytes.
OsResult<Handle> DryRunFileSystem::openPlainFile(const std::string& path,
                                                 const OsResult<DeviceKind>& probed) {
  if (!probed.ok()) return OsResult<Handle>::failureOf(probed);
  if (probed.value != DeviceKind::DiskFile) {
    leftUnread_.insert(path);
    if (probed.value == DeviceKind::Pipe) namedPipes_.insert(path);
    return standIn(probed.value);
  }
  return files_.openForReading(path);
}

// A name the run removed was judged then, in the same directory the creation needs.
OsResult<Handle> DryRunFileSystem::create(const std::string& path) {
  if (removedHere_.erase(path) != 0) return createJudged(path, OsResult<Done>::success());
  return createJudged(path, judged(probe_.probeCreate(path)));
}

// A file this run created has this user for its owner already, so its creation is judged as any
// other; the owner, group and mode of a file on disk are the probe's to judge.
OsResult<Handle> DryRunFileSystem::createLike(const std::string& path, Handle model) {
  Written* modelFile = writtenFor(model);
  if (!modelFile || !modelFile->file) return create(path);
  return createJudged(path, judged(probe_.probeCreateLike(path, modelFile->path)));
}

OsResult<Handle> DryRunFileSystem::createJudged(const std::string& path,
                                                const OsResult<Done>& probed) {
  if (probed.failed) refusedCreations_[path] = probed.osError;
  if (!probed.ok()) return OsResult<Handle>::failureOf(probed);
  created_.insert(path);
  madeHere_.insert(path);
  OsResult<Handle> handle = standIn(DeviceKind::DiskFile);
  Written& written = written_[handle.value];
  written.path = path;
  written.from = 0;
  return handle;
}

DryRunFileSystem::Written* DryRunFileSystem::writtenFor(Handle handle) {
  auto found = written_.find(handle);
  return found == written_.end() ? nullptr : &found->second;
}

OsResult<Handle> DryRunFileSystem::standIn(DeviceKind kind) {
  Handle handle = nextStandIn_++;
  standIns_.emplace(handle, kind);
  return OsResult<Handle>::success(handle);
}

const DeviceKind* DryRunFileSystem::standInFor(Handle handle) const {
  auto found = standIns_.find(handle);
  return found == standIns_.end() ? nullptr : &found->second;
}

OsResult<FileInfo> DryRunFileSystem::describe(Handle handle) {
  const DeviceKind* stand = standInFor(handle);
  if (!stand) return files_.describe(handle);
  return OsResult<FileInfo>::success(
      FileInfo{*stand, FileIdentity{kStandInDevice, static_cast<std::uint64_t>(handle)}});
}

OsResult<std::uint64_t> DryRunFileSystem::seek(Handle handle, std::uint64_t offset,
                                               SeekOrigin origin) {
  if (Written* written = writtenFor(handle)) {
    if (!written->from) {
      OsResult<std::uint64_t> sought = files_.seek(handle, offset, origin);
      if (sought.ok()) written->position = sought.value;
      return sought;
    }
    written->position = origin == SeekOrigin::Start ? offset : written->end() + offset;
    return OsResult<std::uint64_t>::success(written->position);
  }
  const DeviceKind* stand = standInFor(handle);
  if (!stand) return files_.seek(handle, offset, origin);
  // Pipes and terminals refuse every seek, as they would in the run.
  if (*stand != DeviceKind::DiskFile) {
    return OsResult<std::uint64_t>::refusal(os_error::kOtherError, {SystemCall::Lseek, ESPIPE});
  }
  return OsResult<std::uint64_t>::success(origin == SeekOrigin::Start ? offset : 0);
}

OsResult<std::size_t> DryRunFileSystem::read(Handle handle, char* buffer, std::size_t count) {
  Written* written = writtenFor(handle);
  if (written && (written->from || !written->file)) {
    if (written->position < *written->from) return readBelowWrites(*written, buffer, count);
    std::uint64_t at =
        std::min<std::uint64_t>(written->position - *written->from, written->bytes.size());
    std::size_t got = std::min<std::size_t>(count, written->bytes.size() - at);
    std::memcpy(buffer, written->bytes.data() + at, got);
    written->position += got;
    return OsResult<std::size_t>::success(got);
  }
  if (standInFor(handle)) return OsResult<std::size_t>::success(0);
  OsResult<std::size_t> got = files_.read(handle, buffer, count);
  if (written && got.ok()) written->position += got.value;
  return got;
}

// The file's own bytes, up to where the run's writes begin.
OsResult<std::size_t> DryRunFileSystem::readBelowWrites(Written& written, char* buffer,
                                                        std::size_t count) {
  OsResult<std::uint64_t> sought = files_.seek(*written.file, written.position, SeekOrigin::Start);
  if (!sought.ok()) return OsResult<std::size_t>::failureOf(sought);
  std::size_t below =
      static_cast<std::size_t>(std::min<std::uint64_t>(count, *written.from - written.position));
  OsResult<std::size_t> got = files_.read(*written.file, buffer, below);
  if (got.ok()) written.position += got.value;
  return got;
}

// The file's size on disk is where the run's own bytes begin, until a write lands below it.
OsResult<std::uint64_t> DryRunFileSystem::beginWriting(Written& written) {
  OsResult<std::uint64_t> size = files_.seek(*written.file, 0, SeekOrigin::End);
  if (size.ok()) written.from = size.value;
  return size;
}

OsResult<std::size_t> DryRunFileSystem::write(Handle handle, const char* bytes, std::size_t count) {
  Written* written = writtenFor(handle);
  if (!written) return OsResult<std::size_t>::refusal(os_error::kAccessDenied);
  if (!written->from) {
    OsResult<std::uint64_t> begun = beginWriting(*written);
    if (!begun.ok()) return OsResult<std::size_t>::failureOf(begun);
  }
  OsResult<Done> kept = writeInMemory(*written, std::string_view(bytes, count));
  if (!kept.ok()) return OsResult<std::size_t>::failureOf(kept);
  return OsResult<std::size_t>::success(count);
}

// A write below the bytes held takes the file's own bytes up to them into memory first.
OsResult<Done> DryRunFileSystem::writeInMemory(Written& written, std::string_view bytes) {
  std::uint64_t at = written.atEnd ? written.end() : written.position;
  if (at < *written.from) {
    std::string below(static_cast<std::size_t>(*written.from - at), '\0');
    written.position = at;
    std::uint64_t from = *written.from;
    for (std::size_t filled = 0; filled < below.size();) {
      OsResult<std::size_t> got =
          readBelowWrites(written, below.data() + filled, below.size() - filled);
      if (!got.ok()) return OsResult<Done>::failureOf(got);
      if (got.value == 0) break;
      filled += got.value;
    }
    written.bytes.insert(0, below);
    written.from = at;
    written.position = from;
  }
  std::size_t offset = static_cast<std::size_t>(at - *written.from);
  if (written.bytes.size() < offset + bytes.size()) written.bytes.resize(offset + bytes.size());
  written.bytes.replace(offset, bytes.size(), bytes);
  written.position = at + bytes.size();
  return OsResult<Done>::success();
}

OsResult<std::size_t> DryRunFileSystem::copyRange(Handle, std::uint64_t, Handle, std::size_t) {
  return OsResult<std::size_t>::refusal(os_error::kAccessDenied);
}

// A check changes nothing, so it neither needs the lock nor waits for a run that holds it.
OsResult<Done> DryRunFileSystem::lockForAppending(Handle, LockWait&) {
  return OsResult<Done>::success();
}

// A check waits for no lock, so no rotation has come in between; a stand-in has no file to compare
// with anyway.
OsResult<bool> DryRunFileSystem::pathNamesFile(const std::string&, FileIdentity) {
  return OsResult<bool>::success(true);
}

OsResult<Done> DryRunFileSystem::appendAtEnd(Handle handle) {
  if (Written* written = writtenFor(handle)) written->atEnd = true;
  return OsResult<Done>::success();
}

OsResult<Done> DryRunFileSystem::writeAtPosition(Handle handle) {
  if (Written* written = writtenFor(handle)) written->atEnd = false;
  return OsResult<Done>::success();
}

// A put-back cuts the file as the run left it in memory; below the cut the file's own bytes stay.
OsResult<Done> DryRunFileSystem::truncate(Handle handle, std::uint64_t size) {
  Written* written = writtenFor(handle);
  if (!written) return OsResult<Done>::refusal(os_error::kAccessDenied);
  if (!written->from) {
    OsResult<std::uint64_t> begun = beginWriting(*written);
    if (!begun.ok()) return OsResult<Done>::failureOf(begun);
  }
  if (size <= *written->from) {
    written->from = size;
    written->bytes.clear();
  } else {
    written->bytes.resize(static_cast<std::size_t>(size - *written->from));
  }
  return OsResult<Done>::success();
}

OsResult<Done> DryRunFileSystem::sync(Handle) {
  return OsResult<Done>::success();
}

OsResult<Done> DryRunFileSystem::syncDirectoryOf(const std::string&) {
  return OsResult<Done>::success();
}

// A run renames only files it made itself; what the rename needs is the probe's to judge.
OsResult<Done> DryRunFileSystem::rename(const std::string& from, const std::string& to) {
  if (!madeHere_.contains(from)) return OsResult<Done>::refusal(os_error::kAccessDenied);
  OsResult<Done> probed = judged(probe_.probeReplace(to));
  if (probed.ok()) {
    madeHere_.erase(from);
    madeHere_.insert(to);
    removedHere_.erase(to);
  }
  return probed;
}

OsResult<Done> DryRunFileSystem::remove(const std::string& path) {
  if (madeHere_.erase(path) != 0) {
    removedHere_.insert(path);
    return OsResult<Done>::success();
  }
  OsResult<Done> probed = judged(probe_.probeRemove(path));
  if (probed.ok()) removedHere_.insert(path);
  return probed;
}

OsResult<std::string> DryRunFileSystem::workingDirectory() {
  return OsResult<std::string>::success(probe_.currentDirectory());
}

// A file only this dry run holds has no link before it.
OsResult<std::string> DryRunFileSystem::pathPastLinks(const std::string& path) {
  if (madeHere_.contains(path)) return OsResult<std::string>::success(path);
  return judged(probe_.pathPastLinks(path));
}

OsResult<Done> DryRunFileSystem::close(Handle handle) {
  written_.erase(handle);
  if (standIns_.erase(handle) != 0) return OsResult<Done>::success();
  return files_.close(handle);
}

OsResult<Done> DryRunTerminal::setRawMode(Handle) {
  return OsResult<Done>::success();
}

OsResult<bool> DryRunTerminal::inputWaiting(Handle handle) {
  if (files_.standsIn(handle)) return OsResult<bool>::success(false);
  return terminal_.inputWaiting(handle);
}

}  // namespace parmoden::platform
