// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "memory_file_system.h"

namespace parmoden::testing {

// What a disk may keep of the in-memory files through a power loss, in the manner of the crash
// explorers that replay a program's calls onto a disk: a file's bytes are durable as of its last
// sync, a directory's names as of its last sync, and whatever came since may be lost or kept, each
// file's new bytes and each creation, rename and removal on its own, in any combination; a rename
// itself is atomic. It follows the calls of the file system it watches.
class PowerLoss {
 public:
  struct State {
    std::string name;  // what was lost, for the test's trace
    std::map<std::string, MemoryFileSystem::DiskFile> disk;
    std::uint64_t inodesUsed = 0;
  };

  // The files there are now count as durable.
  explicit PowerLoss(MemoryFileSystem& files);
  PowerLoss(const PowerLoss&) = delete;
  PowerLoss& operator=(const PowerLoss&) = delete;
  ~PowerLoss();

  // The states a power loss could leave now, each once: everything since the last syncs lost;
  // everything kept; all bytes kept with no name changed, and the reverse; each file's new bytes
  // and each directory operation lost alone and kept alone; and each file's bytes as they were
  // half-way through its changes and right before each truncation, when the system wrote them out
  // and not what came after.
  std::vector<State> states() const;

 private:
  struct DirectoryChange {
    enum class Kind { Add, Rename, Remove };
    Kind kind;
    std::string name;
    std::string newName;  // of a rename
    std::uint64_t inode;
  };
  struct Directory {
    std::map<std::string, std::uint64_t> durable;
    std::map<std::string, std::uint64_t> latest;
    std::vector<DirectoryChange> pending;  // since its last sync, in order
  };
  struct Inode {
    std::string durable;
    std::string latest;
    // The bytes after each change since the last sync, the latest last: the system may have
    // written any of them to the disk meanwhile.
    std::vector<std::string> since;
  };
  // Which of the changes since the last syncs a state keeps.
  struct Kept {
    std::string name;
    bool changes = false;
    bool bytes = false;
    std::optional<std::pair<std::string, std::size_t>> changeAlone = {};  // directory and index
    std::optional<std::uint64_t> bytesAlone = {};
    std::optional<std::pair<std::uint64_t, std::size_t>> bytesAsAfter = {};  // inode and change
  };

  void follow(const Call& call);
  Directory& directoryOf(const std::string& key);
  void add(const std::string& key, std::uint64_t inode);
  State stateKeeping(const Kept& kept) const;

  MemoryFileSystem& files_;
  std::map<std::string, Directory> directories_;
  std::map<std::uint64_t, Inode> inodes_;
};

}  // namespace parmoden::testing
