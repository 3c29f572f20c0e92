// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/dry_run_file_system.h"

#include <cerrno>
#include <limits>

namespace parmoden::platform {
namespace {

constexpr std::uint64_t kStandInDevice = std::numeric_limits<std::uint64_t>::max();

}  // namespace

OsResult<Handle> DryRunFileSystem::openForReading(const std::string& path) {
  return openPlainFile(path, probe_.probeExisting(path, Access::Read));
}

OsResult<Handle> DryRunFileSystem::openForUpdate(const std::string& path) {
  return openPlainFile(path, probe_.probeExisting(path, Access::ReadWrite));
}

OsResult<Handle> DryRunFileSystem::openStateFile(const std::string& path) {
  return openPlainFile(path, probe_.probeExisting(path, Access::ReadWrite));
}

// The probe has judged the open; a plain file is then opened for reading only, so the run's
// reads and seeks see its bytes.
OsResult<Handle> DryRunFileSystem::openPlainFile(const std::string& path,
                                                 const OsResult<DeviceKind>& probed) {
  if (!probed.ok()) return OsResult<Handle>::failureOf(probed);
  if (probed.value != DeviceKind::DiskFile) {
    leftUnread_.insert(path);
    return standIn(probed.value);
  }
  return files_.openForReading(path);
}

OsResult<Handle> DryRunFileSystem::create(const std::string& path) {
  OsResult<Done> probed = probe_.probeCreate(path);
  if (probed.failed) refusedCreations_[path] = probed.osError;
  if (!probed.ok()) return OsResult<Handle>::failureOf(probed);
  created_.insert(path);
  return standIn(DeviceKind::DiskFile);
}

// A stand-in has no owner to copy, so the creation is judged as any other.
OsResult<Handle> DryRunFileSystem::createLike(const std::string& path, Handle) {
  return create(path);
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

// A dry run reads nothing from a device, so it leaves the device's settings alone.
OsResult<Done> DryRunFileSystem::setRawMode(Handle) {
  return OsResult<Done>::success();
}

OsResult<bool> DryRunFileSystem::inputWaiting(Handle handle) {
  if (standInFor(handle)) return OsResult<bool>::success(false);
  return files_.inputWaiting(handle);
}

OsResult<std::uint64_t> DryRunFileSystem::seek(Handle handle, std::uint64_t offset,
                                               SeekOrigin origin) {
  const DeviceKind* stand = standInFor(handle);
  if (!stand) return files_.seek(handle, offset, origin);
  // Pipes and terminals refuse every seek, as they would in the run.
  if (*stand != DeviceKind::DiskFile) {
    return OsResult<std::uint64_t>::refusal(os_error::kOtherError, {SystemCall::Lseek, ESPIPE});
  }
  return OsResult<std::uint64_t>::success(origin == SeekOrigin::Start ? offset : 0);
}

OsResult<std::size_t> DryRunFileSystem::read(Handle handle, char* buffer, std::size_t count) {
  if (standInFor(handle)) return OsResult<std::size_t>::success(0);
  return files_.read(handle, buffer, count);
}

OsResult<std::size_t> DryRunFileSystem::write(Handle, const char*, std::size_t) {
  return OsResult<std::size_t>::refusal(os_error::kAccessDenied);
}

// A check changes nothing, so it neither needs the lock nor waits for a run that holds it.
OsResult<Done> DryRunFileSystem::lockForAppending(Handle, LockWait&) {
  return OsResult<Done>::success();
}

// A check waits for no lock, so no rotation has come in between; a stand-in has no file to compare
// with anyway.
OsResult<bool> DryRunFileSystem::pathLeadsTo(const std::string&, FileIdentity) {
  return OsResult<bool>::success(true);
}

// Every write is refused anyway.
OsResult<Done> DryRunFileSystem::appendAtEnd(Handle) {
  return OsResult<Done>::success();
}

OsResult<Done> DryRunFileSystem::writeAtPosition(Handle) {
  return OsResult<Done>::success();
}

// A check changes nothing: every call that would is refused, as a write is.
OsResult<Done> DryRunFileSystem::truncate(Handle, std::uint64_t) {
  return OsResult<Done>::refusal(os_error::kAccessDenied);
}

OsResult<Done> DryRunFileSystem::sync(Handle) {
  return OsResult<Done>::success();
}

OsResult<Done> DryRunFileSystem::syncDirectoryOf(const std::string&) {
  return OsResult<Done>::success();
}

OsResult<Done> DryRunFileSystem::rename(const std::string&, const std::string&) {
  return OsResult<Done>::refusal(os_error::kAccessDenied);
}

OsResult<Done> DryRunFileSystem::remove(const std::string&) {
  return OsResult<Done>::refusal(os_error::kAccessDenied);
}

OsResult<std::string> DryRunFileSystem::workingDirectory() {
  return OsResult<std::string>::success(probe_.currentDirectory());
}

// A check replaces no file, so the name as written serves.
OsResult<std::string> DryRunFileSystem::fileBehind(const std::string& path) {
  return OsResult<std::string>::success(path);
}

OsResult<Done> DryRunFileSystem::close(Handle handle) {
  if (standIns_.erase(handle) != 0) return OsResult<Done>::success();
  return files_.close(handle);
}

}  // namespace parmoden::platform
