// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "power_loss.h"

#include <algorithm>
#include <stdexcept>

namespace parmoden::testing {
namespace {

std::string directoryNameOf(const std::string& key) {
  std::size_t slash = key.rfind('/');
  return slash == std::string::npos ? "." : key.substr(0, slash);
}

}  // namespace

PowerLoss::PowerLoss(MemoryFileSystem& files) : files_(files) {
  for (const auto& [key, bytes] : files.files) {
    std::uint64_t inode = files.inodeOf(key);
    Directory& directory = directoryOf(key);
    directory.durable[key] = inode;
    directory.latest[key] = inode;
    inodes_[inode] = Inode{bytes, bytes, {}};
  }
  files.afterEachCall = [this](const Call& call) { follow(call); };
}

PowerLoss::~PowerLoss() {
  files_.afterEachCall = nullptr;
}

PowerLoss::Directory& PowerLoss::directoryOf(const std::string& key) {
  return directories_[directoryNameOf(key)];
}

void PowerLoss::add(const std::string& key, std::uint64_t inode) {
  Directory& directory = directoryOf(key);
  directory.latest[key] = inode;
  directory.pending.push_back({DirectoryChange::Kind::Add, key, {}, inode});
}

void PowerLoss::follow(const Call& call) {
  using Kind = DirectoryChange::Kind;
  switch (call.kind) {
    case CallKind::Create:
    case CallKind::CreateLike: {
      const std::string key = files_.keyOf(call.path);
      std::uint64_t inode = files_.inodeOf(key);
      inodes_[inode] = Inode{};
      add(key, inode);
      break;
    }
    case CallKind::Write:
    case CallKind::CopyRange:  // its file is the one it writes to
    case CallKind::Truncate: {
      Inode& inode = inodes_[files_.inodeOf(call.file)];
      inode.latest = files_.files[call.file];
      inode.since.push_back(inode.latest);
      break;
    }
    case CallKind::Sync: {
      Inode& inode = inodes_[files_.inodeOf(call.file)];
      inode.durable = inode.latest;
      inode.since.clear();
      break;
    }
    case CallKind::SyncDirectory: {
      Directory& directory = directoryOf(files_.keyOf(call.path));
      directory.durable = directory.latest;
      directory.pending.clear();
      break;
    }
    case CallKind::Rename: {
      const std::string from = files_.keyOf(call.path);
      const std::string to = files_.keyOf(call.bytes);
      Directory& directory = directoryOf(from);
      if (&directory != &directoryOf(to))
        throw std::logic_error("a rename from one directory to another: " + from + " " + to);
      std::uint64_t inode = directory.latest.at(from);
      directory.latest.erase(from);
      directory.latest[to] = inode;
      directory.pending.push_back({Kind::Rename, from, to, inode});
      break;
    }
    case CallKind::Remove: {
      const std::string key = files_.keyOf(call.path);
      Directory& directory = directoryOf(key);
      std::uint64_t inode = directory.latest.at(key);
      directory.latest.erase(key);
      directory.pending.push_back({Kind::Remove, key, {}, inode});
      break;
    }
    default:
      break;
  }
}

// A change applies only to the file it was made on: a rename or removal whose file never got its
// name on the disk leaves the name as it is.
PowerLoss::State PowerLoss::stateKeeping(const Kept& kept) const {
  using Kind = DirectoryChange::Kind;
  State state{kept.name, {}, files_.inodesUsed()};
  for (const auto& [directoryName, directory] : directories_) {
    std::map<std::string, std::uint64_t> names = directory.durable;
    for (std::size_t i = 0; i < directory.pending.size(); ++i) {
      bool alone = kept.changeAlone && kept.changeAlone->first == directoryName &&
                   kept.changeAlone->second == i;
      if (kept.changes == alone) continue;
      const DirectoryChange& change = directory.pending[i];
      auto found = names.find(change.name);
      bool onThatFile = found != names.end() && found->second == change.inode;
      switch (change.kind) {
        case Kind::Add:
          names[change.name] = change.inode;
          break;
        case Kind::Rename:
          if (!onThatFile) break;
          names.erase(found);
          names[change.newName] = change.inode;
          break;
        case Kind::Remove:
          if (onThatFile) names.erase(found);
          break;
      }
    }
    for (const auto& [key, inode] : names) {
      const Inode& file = inodes_.at(inode);
      bool keepsBytes = kept.bytes != (kept.bytesAlone == inode);
      if (kept.bytesAsAfter && kept.bytesAsAfter->first == inode) {
        state.disk[key] = {file.since.at(kept.bytesAsAfter->second), inode};
      } else {
        state.disk[key] = {keepsBytes ? file.latest : file.durable, inode};
      }
    }
  }
  return state;
}

std::vector<PowerLoss::State> PowerLoss::states() const {
  std::vector<Kept> choices = {
      {.name = "everything since the last syncs lost", .changes = false, .bytes = false},
      {.name = "everything kept", .changes = true, .bytes = true},
      {.name = "every name as at its directory's last sync, all bytes kept",
       .changes = false,
       .bytes = true},
      {.name = "every name kept, bytes as at each file's last sync",
       .changes = true,
       .bytes = false}};
  for (const auto& [inode, file] : inodes_) {
    if (file.latest == file.durable) continue;
    const std::string which = "the new bytes of inode " + std::to_string(inode);
    choices.push_back(
        {.name = which + " lost alone", .changes = true, .bytes = true, .bytesAlone = inode});
    choices.push_back(
        {.name = which + " kept alone", .changes = false, .bytes = false, .bytesAlone = inode});
    if (file.since.size() < 2) continue;
    choices.push_back({.name = which + " as half-way through, the rest kept",
                       .changes = true,
                       .bytes = true,
                       .bytesAsAfter = std::pair(inode, (file.since.size() - 1) / 2)});
    for (std::size_t change = 0; change + 1 < file.since.size(); ++change) {
      if (file.since[change + 1].size() >= file.since[change].size()) continue;
      choices.push_back({.name = which + " as before a truncation, the rest kept",
                         .changes = true,
                         .bytes = true,
                         .bytesAsAfter = std::pair(inode, change)});
    }
  }
  for (const auto& [name, directory] : directories_) {
    for (std::size_t i = 0; i < directory.pending.size(); ++i) {
      const DirectoryChange& change = directory.pending[i];
      const std::string which =
          std::string(change.kind == DirectoryChange::Kind::Add      ? "add "
                      : change.kind == DirectoryChange::Kind::Rename ? "rename "
                                                                     : "remove ") +
          change.name + (change.newName.empty() ? "" : " to " + change.newName);
      choices.push_back({.name = which + " lost alone",
                         .changes = true,
                         .bytes = true,
                         .changeAlone = std::pair(name, i)});
      choices.push_back({.name = which + " kept alone",
                         .changes = false,
                         .bytes = false,
                         .changeAlone = std::pair(name, i)});
    }
  }
  std::vector<State> states;
  for (const Kept& kept : choices) {
    State state = stateKeeping(kept);
    bool seen = std::any_of(states.begin(), states.end(),
                            [&](const State& other) { return other.disk == state.disk; });
    if (!seen) states.push_back(std::move(state));
  }
  return states;
}

}  // namespace parmoden::testing
