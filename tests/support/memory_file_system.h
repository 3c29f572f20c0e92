// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/file_probe.h"
#include "platform/file_system.h"

namespace parmoden::testing {

enum class CallKind {
  OpenForReading,
  OpenForUpdate,
  OpenStateFile,
  Create,
  Describe,
  SetRawMode,
  InputWaiting,
  Seek,
  Read,
  Write,
  Close,
  Lock,
  ProbeExisting,
  ProbeCreate,
  Truncate,
  Sync,
  SyncDirectory,
  Rename,
  Remove,
  CurrentDirectory,
  PathNamesFile,
  AppendAtEnd,
  WriteAtPosition,
  CreateLike,
  PathPastLinks,
  ProbeCreateLike,
  ProbeReplace,
  ProbeRemove,
  CopyRange,
};

// One call of the file services, as a test wants to see it.
struct Call {
  Call(CallKind callKind, std::string callPath = {}, std::string written = {},
       std::string fileActedOn = {})
      : kind(callKind),
        path(std::move(callPath)),
        bytes(std::move(written)),
        file(std::move(fileActedOn)) {}

  CallKind kind;
  std::string path;   // of the opens, creations, probes and path checks; the file a copy reads
  std::string bytes;  // of a write or a copy
  std::string file;   // the path of the open file a call on a handle acts on

  bool operator==(const Call&) const = default;
  bool mayChangeFiles() const;
};

std::string nameOf(CallKind kind);

// Files kept in memory for the unit tests and the fuzzers. Every call is counted, so that any
// single call can be made to fail, write short or record a device error; the calls are recorded
// unless a fuzzer turns that off. The file system also answers a dry run's probes, and the
// terminal beside it (MemoryTerminal) counts its calls among these.
class MemoryFileSystem final : public platform::FileSystem, public platform::FileProbe {
 public:
  // Kill ends the run at that call, before it takes place: the call throws Killed, and every call
  // after it is refused and changes nothing, until the test sets killed back.
  enum class Fault { Refuse, WriteShort, DeviceErrorOnSuccess, Kill };
  struct Killed {};

  struct InjectedFault {
    std::size_t callNumber;  // 1-based, counting every call
    Fault fault;
    int code;  // extended error code for Refuse, device error code for DeviceErrorOnSuccess
  };

  // Files under the home directory, /bbs, are named relative to it; those of a run in another
  // directory are named by their whole path.
  static constexpr std::string_view kHome = "/bbs";
  std::map<std::string, std::string> files;
  std::set<std::string> directories{"."};
  // The directory a run starts in, where its relative names lead; another one must be among the
  // directories.
  std::string currentDirectoryPath = std::string(kHome);
  std::set<std::string> characterDevices;
  std::set<std::string> blockDevices;
  std::set<std::string> pipes;
  // Files that have another name besides, as a hard link gives them.
  std::set<std::string> withOtherLinks;
  std::set<std::string> readOnly;
  // Every file reads as a pipe: no seek, and a few bytes per read, as from a slow writer.
  bool readsAsPipe = false;
  // What another program puts under the name of the file being locked while the run waits, one
  // entry for each lock, in turn: the bytes of a new file, or nothing when it only removes the
  // file. Handles on the old file keep it, as the path with kRemoved behind it.
  std::vector<std::optional<std::string>> replacedWhileLocking;
  static constexpr std::string_view kRemoved = " (removed)";
  bool recordsCalls = true;
  // Bytes another program appends to a file as soon as the call of that number has ended, as a
  // mail program that writes its log while a run reads it.
  struct Growth {
    std::size_t afterCall;
    std::string path;
    std::string bytes;
  };
  std::optional<Growth> growth;

  std::optional<InjectedFault> injected;
  bool killed = false;
  // Every call of this kind is refused as access denied, besides the injected fault.
  std::optional<CallKind> refusedKind;
  std::size_t callCount = 0;
  std::vector<Call> calls;
  std::map<std::size_t, std::string> writtenByCall;  // the bytes each write or copy put in a file
  // Where in its file each read, write and seek took place: the bytes a read or a write took, the
  // offset a seek reached (with no length).
  struct Span {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool holds(std::uint64_t at) const { return offset <= at && at < offset + length; }
  };
  std::map<std::size_t, Span> spanByCall;
  // Told of every call that took place, right after it, as the call is recorded; a model of what
  // a power loss keeps follows the run by it.
  std::function<void(const Call&)> afterEachCall;

  platform::OsResult<platform::Handle> openForReading(const std::string& path) override;
  platform::OsResult<platform::Handle> openForUpdate(const std::string& path) override;
  platform::OsResult<platform::Handle> openStateFile(const std::string& path) override;
  platform::OsResult<platform::Handle> create(const std::string& path) override;
  platform::OsResult<platform::Handle> createLike(const std::string& path,
                                                  platform::Handle model) override;
  platform::OsResult<platform::FileInfo> describe(platform::Handle handle) override;
  platform::OsResult<std::uint64_t> seek(platform::Handle handle, std::uint64_t offset,
                                         platform::SeekOrigin origin) override;
  platform::OsResult<std::size_t> read(platform::Handle handle, char* buffer,
                                       std::size_t count) override;
  platform::OsResult<std::size_t> write(platform::Handle handle, const char* bytes,
                                        std::size_t count) override;
  // WriteShort copies half the bytes asked for.
  platform::OsResult<std::size_t> copyRange(platform::Handle from, std::uint64_t offset,
                                            platform::Handle to, std::size_t count) override;
  platform::OsResult<platform::Done> close(platform::Handle handle) override;
  platform::OsResult<platform::Done> truncate(platform::Handle handle, std::uint64_t size) override;
  platform::OsResult<platform::Done> sync(platform::Handle handle) override;
  platform::OsResult<platform::Done> syncDirectoryOf(const std::string& path) override;
  platform::OsResult<platform::Done> rename(const std::string& from,
                                            const std::string& to) override;
  platform::OsResult<platform::Done> remove(const std::string& path) override;
  platform::OsResult<std::string> workingDirectory() override;
  platform::OsResult<std::string> pathPastLinks(const std::string& path) override;
  platform::OsResult<platform::Done> lockForAppending(platform::Handle handle,
                                                      platform::LockWait& wait) override;
  platform::OsResult<bool> pathNamesFile(const std::string& path,
                                         platform::FileIdentity identity) override;
  platform::OsResult<platform::Done> appendAtEnd(platform::Handle handle) override;
  platform::OsResult<platform::Done> writeAtPosition(platform::Handle handle) override;

  platform::OsResult<platform::DeviceKind> probeExisting(const std::string& path,
                                                         platform::Access access) override;
  platform::OsResult<platform::Done> probeCreate(const std::string& path) override;
  platform::OsResult<platform::Done> probeCreateLike(const std::string& path,
                                                     const std::string& model) override;
  platform::OsResult<platform::Done> probeReplace(const std::string& path) override;
  platform::OsResult<platform::Done> probeRemove(const std::string& path) override;
  // The files in memory have no owners or modes to tell.
  std::string lastRefusalHolder() override { return {}; }
  platform::OsResult<platform::Done> probeNamesIn(Call call);
  std::string currentDirectory() override { return currentDirectoryPath; }
  std::vector<std::string> namesDifferingOnlyInCase(const std::string& name) override;

  // Puts a new file under the name, as a program that writes a file anew and renames it does.
  void replaceFile(const std::string& path, std::string bytes) {
    files[path] = std::move(bytes);
    inodes_.erase(path);
  }
  // Puts a new file under the name, or none, while the handles on the old file keep it as the
  // path with kRemoved behind it, as a rotation does.
  void replaceUnderHandles(const std::string& path, const std::optional<std::string>& bytes);
  std::size_t openHandleCount() const { return open_.size(); }
  std::vector<std::string> openedPaths() const { return openedPaths_; }
  std::size_t callsOf(CallKind kind) const;

  // The name under which the file a path leads to is kept in files.
  std::string keyOf(const std::string& path) const;
  // The inode of the file kept under the name, given out when first asked for.
  std::uint64_t inodeOf(const std::string& key);
  struct DiskFile {
    std::string bytes;
    std::uint64_t inode = 0;
    bool operator==(const DiskFile&) const = default;
  };
  // Every file that a disk gives back after a power loss, each under its name with its inode, in
  // place of all files; no handle is open, and no inode below inodesUsed is given out again.
  void restoreAfterPowerLoss(const std::map<std::string, DiskFile>& disk, std::uint64_t inodesUsed);
  std::uint64_t inodesUsed() const { return nextInode_; }

 private:
  friend class MemoryTerminal;

  struct OpenFile {
    std::string path;
    std::uint64_t position = 0;
    std::size_t reads = 0;
    bool appends = false;  // every write lands at the end
  };

  // Counts the call and gives the injected fault's outcome when it is this call's turn.
  std::optional<platform::OsOutcome> begin(Call call);
  // An outcome keeps its device error code in a byte: a test that injects a code beyond it would
  // test another code than it names.
  static std::int8_t deviceErrorCode(int code);
  template <typename T>
  platform::OsResult<T> finish(platform::OsResult<T> result) {
    if (deviceErrorThisCall_) result.deviceError = deviceErrorCode(injected->code);
    if (afterEachCall && result.ok()) afterEachCall(*callUnderWay_);
    return result;
  }
  platform::OsOutcome refusalOfMissing(const std::string& path) const;
  bool isDevice(const std::string& path) const;
  platform::DeviceKind kindOf(const std::string& path) const;
  platform::OsResult<platform::Handle> open(CallKind kind, const std::string& name);
  platform::OsResult<platform::Handle> handOut(const std::string& path);
  std::string fileOf(platform::Handle handle) const;
  bool isOpen(const std::string& path) const;
  void writeAtPositionOf(OpenFile& file, std::string_view bytes);

  std::map<platform::Handle, OpenFile> open_;
  std::map<std::string, std::uint64_t> inodes_;
  std::uint64_t nextInode_ = 1;
  std::vector<std::string> openedPaths_;
  platform::Handle nextHandle_ = 5;
  std::optional<Call> callUnderWay_;  // kept only for afterEachCall
  bool shortenThisWrite_ = false;
  bool deviceErrorThisCall_ = false;
};

// Remembers what the run showed on the screen.
class RecordingConsole final : public platform::Console {
 public:
  int clears = 0;
  std::vector<std::string> reports;
  std::vector<std::string> summaries;

  void clearScreen() override { ++clears; }
  void showReport(std::string_view report) override { reports.emplace_back(report); }
  void showSummary(std::string_view summary) override { summaries.emplace_back(summary); }
};

}  // namespace parmoden::testing
