// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/file_probe.h"
#include "platform/file_system.h"

namespace parmoden::platform {

// The file services of a run that must change nothing: plain files are opened for reading only,
// a pipe or a device is never opened, and an open for writing or a creation is answered from the
// probe. A handle the probe stands in for reads as an empty file; every write is refused.
class DryRunFileSystem final : public FileSystem {
 public:
  DryRunFileSystem(FileReader& files, FileProbe& probe) : files_(files), probe_(probe) {}
  DryRunFileSystem(const DryRunFileSystem&) = delete;
  DryRunFileSystem& operator=(const DryRunFileSystem&) = delete;

  OsResult<Handle> openForReading(const std::string& path) override;
  OsResult<Handle> openForUpdate(const std::string& path) override;
  OsResult<Handle> openStateFile(const std::string& path) override;
  OsResult<Handle> create(const std::string& path) override;
  OsResult<Handle> createLike(const std::string& path, Handle model) override;
  OsResult<FileInfo> describe(Handle handle) override;
  OsResult<Done> setRawMode(Handle handle) override;
  OsResult<bool> inputWaiting(Handle handle) override;
  OsResult<std::uint64_t> seek(Handle handle, std::uint64_t offset, SeekOrigin origin) override;
  OsResult<std::size_t> read(Handle handle, char* buffer, std::size_t count) override;
  OsResult<std::size_t> write(Handle handle, const char* bytes, std::size_t count) override;
  OsResult<Done> close(Handle handle) override;
  OsResult<Done> truncate(Handle handle, std::uint64_t size) override;
  OsResult<Done> sync(Handle handle) override;
  OsResult<Done> syncDirectoryOf(const std::string& path) override;
  OsResult<Done> rename(const std::string& from, const std::string& to) override;
  OsResult<Done> remove(const std::string& path) override;
  OsResult<std::string> workingDirectory() override;
  OsResult<std::string> fileBehind(const std::string& path) override;
  void putBackOnTermination(const PutBack&) override {}
  void keepOnTermination() override {}
  OsResult<Done> lockForAppending(Handle handle, LockWait& wait) override;
  OsResult<bool> pathLeadsTo(const std::string& path, FileIdentity identity) override;
  OsResult<Done> appendAtEnd(Handle handle) override;
  OsResult<Done> writeAtPosition(Handle handle) override;

  // Paths that a real run would have created.
  const std::set<std::string>& created() const { return created_; }
  // Paths of pipes and devices, left unopened and so unread.
  const std::set<std::string>& leftUnread() const { return leftUnread_; }
  // Paths whose creation the probe refused, with the extended error code of the refusal.
  const std::map<std::string, int>& refusedCreations() const { return refusedCreations_; }

 private:
  OsResult<Handle> openPlainFile(const std::string& path, const OsResult<DeviceKind>& probed);
  OsResult<Handle> standIn(DeviceKind kind);
  const DeviceKind* standInFor(Handle handle) const;

  FileReader& files_;
  FileProbe& probe_;
  std::map<Handle, DeviceKind> standIns_;  // what each stand-in handle stands for
  Handle nextStandIn_ = kFirstStandIn;
  std::set<std::string> created_;
  std::set<std::string> leftUnread_;
  std::map<std::string, int> refusedCreations_;

  // Far above the descriptors a process is given, so that a stand-in never shadows a real handle.
  static constexpr Handle kFirstStandIn = 1 << 24;
};

}  // namespace parmoden::platform
