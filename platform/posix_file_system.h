// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <chrono>

#include "platform/file_system.h"
#include "platform/posix_terminal.h"

namespace parmoden::platform {

// The file services on Linux. Refusals come back as the extended error codes of the old services,
// and the errno values that stand for a failing device are recorded as device errors.
class PosixFileSystem final : public FileSystem {
 public:
  // Long enough for another run on the same bulletin to finish, even over a log of gigabytes.
  static constexpr std::chrono::milliseconds kLockWait = std::chrono::minutes(5);

  explicit PosixFileSystem(std::chrono::milliseconds lockWait = kLockWait) : lockWait_(lockWait) {}
  // Every wait for a lock that is not free at once is told to the observer as it begins and ends.
  explicit PosixFileSystem(LockWaitObserver& lockWaits,
                           std::chrono::milliseconds lockWait = kLockWait)
      : lockWait_(lockWait), lockWaits_(&lockWaits) {}
  // A run's: a close first sets back the terminal that the handle leads to, while it still does.
  PosixFileSystem(LockWaitObserver& lockWaits, PosixTerminal& terminal)
      : lockWait_(kLockWait), lockWaits_(&lockWaits), terminal_(&terminal) {}
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  OsResult<Handle> openForReading(const std::string& path) override;
  OsResult<Handle> openForUpdate(const std::string& path) override;
  OsResult<Handle> openStateFile(const std::string& path) override;
  OsResult<Handle> create(const std::string& path) override;
  OsResult<Handle> createLike(const std::string& path, Handle model) override;
  OsResult<FileInfo> describe(Handle handle) override;
  OsResult<std::uint64_t> seek(Handle handle, std::uint64_t offset, SeekOrigin origin) override;
  OsResult<std::size_t> read(Handle handle, char* buffer, std::size_t count) override;
  OsResult<std::size_t> write(Handle handle, const char* bytes, std::size_t count) override;
  OsResult<std::size_t> copyRange(Handle from, std::uint64_t offset, Handle to,
                                  std::size_t count) override;
  OsResult<Done> close(Handle handle) override;
  OsResult<Done> truncate(Handle handle, std::uint64_t size) override;
  OsResult<Done> sync(Handle handle) override;
  OsResult<Done> syncDirectoryOf(const std::string& path) override;
  OsResult<Done> rename(const std::string& from, const std::string& to) override;
  OsResult<Done> remove(const std::string& path) override;
  OsResult<std::string> workingDirectory() override;
  OsResult<std::string> pathPastLinks(const std::string& path) override;
  OsResult<Done> lockForAppending(Handle handle, LockWait& wait) override;
  OsResult<bool> pathNamesFile(const std::string& path, FileIdentity identity) override;
  OsResult<Done> appendAtEnd(Handle handle) override;
  OsResult<Done> writeAtPosition(Handle handle) override;

 private:
  OsResult<Done> waitForLocks(Handle handle, std::chrono::steady_clock::time_point deadline);

  std::chrono::milliseconds lockWait_;
  LockWaitObserver* lockWaits_ = nullptr;
  PosixTerminal* terminal_ = nullptr;
};

}  // namespace parmoden::platform
