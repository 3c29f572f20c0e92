// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/file_probe.h"
#include "platform/file_system.h"
#include "platform/terminal.h"
#include "platform/termination_guard.h"

namespace parmoden::platform {

// The file services of a run that must change nothing: plain files are opened for reading only,
// a pipe or a device is never opened, and an open for writing, a creation, a rename or a removal
// is answered from the probe. What the run writes to a file it opened for writing or created is
// kept in memory, over the file's own bytes, and its reads see it; no file on disk changes. A
// handle the probe stands in for a pipe or a device reads as an empty file and refuses writes. A
// put-back cuts what is held in memory; a name the run removed leads nowhere afterwards.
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

  // Paths that a real run would have created.
  const std::set<std::string>& created() const { return created_; }
  // Paths of pipes and devices, left unopened and so unread.
  const std::set<std::string>& leftUnread() const { return leftUnread_; }
  // Those of them that are named pipes, whose opening a run waits in for a writer.
  const std::set<std::string>& namedPipes() const { return namedPipes_; }
  // Paths whose creation the probe refused, with the extended error code of the refusal.
  const std::map<std::string, int>& refusedCreations() const { return refusedCreations_; }
  // What stood in the way of the last refusal the probe gave, as the probe tells it; taken once.
  std::string takeRefusalHolder();
  // Whether the handle stands in for a pipe or a device that was left unopened.
  bool standsIn(Handle handle) const { return standInFor(handle) != nullptr; }

 private:
  // A file the run writes to, in memory: from `from` on, `bytes` hold the file as the run left
  // it; below that, the file's own bytes are read through `file`.
  struct Written {
    std::optional<Handle> file;  // none for a file this run created
    std::string path;
    std::uint64_t position = 0;
    std::optional<std::uint64_t> from;  // none until the run writes to a file that exists
    std::string bytes;
    bool atEnd = false;
    std::uint64_t end() const { return *from + bytes.size(); }
  };

  OsResult<DeviceKind> probeExisting(const std::string& path, Access access);
  OsResult<Handle> openPlainFile(const std::string& path, const OsResult<DeviceKind>& probed);
  OsResult<Handle> createJudged(const std::string& path, const OsResult<Done>& probed);
  OsResult<Handle> standIn(DeviceKind kind);
  const DeviceKind* standInFor(Handle handle) const;
  Written* writtenFor(Handle handle);
  OsResult<std::uint64_t> beginWriting(Written& written);
  OsResult<std::size_t> readBelowWrites(Written& written, char* buffer, std::size_t count);
  OsResult<Done> writeInMemory(Written& written, std::string_view bytes);
  template <typename T>
  OsResult<T> judged(OsResult<T> probed);

  FileReader& files_;
  FileProbe& probe_;
  std::map<Handle, DeviceKind> standIns_;  // what each stand-in handle stands for
  Handle nextStandIn_ = kFirstStandIn;
  std::set<std::string> created_;
  std::set<std::string> leftUnread_;
  std::set<std::string> namedPipes_;
  std::map<std::string, int> refusedCreations_;
  std::map<Handle, Written> written_;
  std::set<std::string> madeHere_;     // names whose file only this dry run holds
  std::set<std::string> removedHere_;  // names of files on disk that the run has removed
  std::string refusalHolder_;

  // Far above the descriptors a process is given, so that a stand-in never shadows a real handle.
  static constexpr Handle kFirstStandIn = 1 << 24;
};

// The terminal of a dry run: it reads nothing from a device, so it leaves the device's settings
// alone, and a device the dry run left unopened has nothing waiting.
class DryRunTerminal final : public Terminal {
 public:
  DryRunTerminal(Terminal& terminal, const DryRunFileSystem& files)
      : terminal_(terminal), files_(files) {}

  OsResult<Done> setRawMode(Handle handle) override;
  OsResult<bool> inputWaiting(Handle handle) override;

 private:
  Terminal& terminal_;
  const DryRunFileSystem& files_;
};

// A dry run changes no file, so a signal has nothing to put back.
class DryRunTerminationGuard final : public TerminationGuard {
 public:
  void putBackOnTermination(const PutBack&) override {}
  void cancelPutBackOnTermination() override {}
};

}  // namespace parmoden::platform
