// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os_result.h"

namespace parmoden::platform {

using Handle = int;

// How a handle is read: a disk file by seek and read, a pipe by read alone, a character device
// one byte at a time. A block device is a whole disk, never a log or a bulletin.
enum class DeviceKind { DiskFile, Pipe, CharacterDevice, BlockDevice };

// Two handles on one file, under whatever names or links, have the same identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileInfo {
  DeviceKind kind = DeviceKind::DiskFile;
  FileIdentity identity;
  // The names the file has; a rename over one of them leaves the others to the old file.
  std::uint64_t linkCount = 1;
};

enum class SeekOrigin { Start, End };

// A run waits for the bulletin's locks at most so long in all: the bound starts with its first
// lock and holds for every lock it takes after opening the bulletin anew; once it is over, no lock
// is taken.
struct LockWait {
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

// Told when a lock is not free at once and when the wait for it is over, so that the sysop's
// screen can say why a run sits still.
class LockWaitObserver {
 public:
  virtual ~LockWaitObserver() = default;

  virtual void lockWaitBegins() = 0;
  virtual void lockWaitEnds() = 0;
};

// The file services a reader needs; its type says it never changes a file. Every call answers
// with an OsResult and never throws, so a stand-in can make any single call fail or record a
// device error.
class FileReader {
 public:
  virtual ~FileReader() = default;

  virtual OsResult<Handle> openForReading(const std::string& path) = 0;
  virtual OsResult<FileInfo> describe(Handle handle) = 0;
  virtual OsResult<std::uint64_t> seek(Handle handle, std::uint64_t offset, SeekOrigin origin) = 0;
  virtual OsResult<std::size_t> read(Handle handle, char* buffer, std::size_t count) = 0;
  virtual OsResult<Done> close(Handle handle) = 0;
};

// The reader's services and those that change files.
class FileSystem : public FileReader {
 public:
  // An existing file, for reading and writing.
  virtual OsResult<Handle> openForUpdate(const std::string& path) = 0;
  // An existing file the run keeps for itself, for reading: opened without waiting, so that a
  // named pipe or a device under the name never holds the run (describe tells what it is), and
  // by the rules of shared directories for a write, so that a file another user left is refused.
  virtual OsResult<Handle> openStateFile(const std::string& path) = 0;
  // A new file; a name that exists, even as a link to nowhere, is refused.
  virtual OsResult<Handle> create(const std::string& path) = 0;
  // A new file as create makes it, with the owner, group and permissions of the model's file; a
  // refusal leaves no file behind.
  virtual OsResult<Handle> createLike(const std::string& path, Handle model) = 0;
  // A count below the one asked for means the disk took no more.
  virtual OsResult<std::size_t> write(Handle handle, const char* bytes, std::size_t count) = 0;
  // Copies up to count bytes of one file, from the offset on, to the other at its position, and
  // leaves the first one's position as it was; gives how many, none at the first file's end. A
  // refusal copies nothing, so that the caller can read and write instead: a file system that
  // cannot copy between the two files, across file systems or at all, refuses.
  virtual OsResult<std::size_t> copyRange(Handle from, std::uint64_t offset, Handle to,
                                          std::size_t count) = 0;

  // Holds the file for this run alone until it is closed, waiting within the run's bound for a
  // program that holds it now; a file system that keeps no locks lets every run through.
  virtual OsResult<Done> lockForAppending(Handle handle, LockWait& wait) = 0;
  // Whether the path names the file of that identity now; false also when it names nothing.
  virtual OsResult<bool> pathNamesFile(const std::string& path, FileIdentity identity) = 0;
  // From now on every write of the handle lands at the file's end as it is then, behind whatever
  // other programs have appended.
  virtual OsResult<Done> appendAtEnd(Handle handle) = 0;
  // Ends appendAtEnd: every write lands at the handle's position again, as a put-back needs.
  virtual OsResult<Done> writeAtPosition(Handle handle) = 0;

  // What a run needs to append all or nothing: cut a file back, make it durable, replace a name
  // at once, remove a name, and name the directory that relative names are looked up in.
  virtual OsResult<Done> truncate(Handle handle, std::uint64_t size) = 0;
  virtual OsResult<Done> sync(Handle handle) = 0;
  // Makes the names in the directory that holds the path durable.
  virtual OsResult<Done> syncDirectoryOf(const std::string& path) = 0;
  virtual OsResult<Done> rename(const std::string& from, const std::string& to) = 0;
  virtual OsResult<Done> remove(const std::string& path) = 0;
  virtual OsResult<std::string> workingDirectory() = 0;
  // The path of the file itself that the path leads to, past every symbolic link, looked at by the
  // rules of shared directories: a rename to it replaces that file and leaves the links as they
  // are.
  virtual OsResult<std::string> pathPastLinks(const std::string& path) = 0;
};

}  // namespace parmoden::platform
