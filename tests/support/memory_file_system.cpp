// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "memory_file_system.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace parmoden::testing {
namespace {

using platform::Done;
using platform::OsOutcome;
using platform::OsResult;
namespace os_error = platform::os_error;

// Odd, so that pipe reads end at every offset within a 128-byte block over a long file.
constexpr std::size_t kLongestPipeRead = 13;

// Cuts at the last slash: "nodir/toss.log" gives "nodir", and a bare "toss.log" gives ".", so "."
// has to be among the known directories for plain names to work.
std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A refusal carries no value, so one type serves all calls: begin returns it, and the call turns
// it into its own result type with failureOf.
OsOutcome refusal(int osError) {
  return OsResult<Done>::refusal(osError);
}

}  // namespace

// The kind's number is the index into the table, so the names must stand in the order of CallKind.
// A new kind needs its name at the same place and a larger array size; a size without a name would
// leave a null pointer to build the string from.
std::string nameOf(CallKind kind) {
  static constexpr std::array<const char*, 29> kNames = {"open",
                                                         "openForUpdate",
                                                         "openStateFile",
                                                         "create",
                                                         "describe",
                                                         "raw",
                                                         "waiting",
                                                         "seek",
                                                         "read",
                                                         "write",
                                                         "close",
                                                         "lock",
                                                         "probeExisting",
                                                         "probeCreate",
                                                         "truncate",
                                                         "sync",
                                                         "syncDirectory",
                                                         "rename",
                                                         "remove",
                                                         "workingDirectory",
                                                         "pathNamesFile",
                                                         "append",
                                                         "writeAtPosition",
                                                         "createLike",
                                                         "pathPastLinks",
                                                         "probeCreateLike",
                                                         "probeReplace",
                                                         "probeRemove",
                                                         "copyRange"};
  return kNames[static_cast<std::size_t>(kind)];
}

// Goes by the kind alone, so a call that was refused or wrote no bytes still counts. The calls
// that switch between appending and writing at the position are left out, as they only decide
// where later writes land.
bool Call::mayChangeFiles() const {
  return kind == CallKind::Create || kind == CallKind::CreateLike || kind == CallKind::Write ||
         kind == CallKind::CopyRange || kind == CallKind::SetRawMode ||
         kind == CallKind::OpenForUpdate || kind == CallKind::Truncate ||
         kind == CallKind::Rename || kind == CallKind::Remove;
}

// Counts what begin recorded, so refused calls are included, and calls made while recordsCalls is
// off are not.
std::size_t MemoryFileSystem::callsOf(CallKind kind) const {
  return static_cast<std::size_t>(std::count_if(
      calls.begin(), calls.end(), [kind](const Call& call) { return call.kind == kind; }));
}

// Throws instead of letting the cast change the number: 200 does not fit into eight signed bits
// and would become -56.
std::int8_t MemoryFileSystem::deviceErrorCode(int code) {
  if (!std::in_range<std::int8_t>(code)) throw std::invalid_argument("device error code too large");
  return static_cast<std::int8_t>(code);
}

// The calls below come through here before they do anything. It counts and records the call, then
// decides whether it fails. A returned outcome is a refusal that the caller must pass on without
// doing its work. An empty result lets the call go ahead, perhaps with one of the two flags set
// that change how it ends.
std::optional<OsOutcome> MemoryFileSystem::begin(Call call) {
  // Kept apart because call is moved into the record before the kind is compared.
  const CallKind kind = call.kind;
  // Stands for another process that adds to a file between two calls. The count has not gone up
  // yet, so afterCall 3 makes the bytes appear after the third call and before the fourth does its
  // work. The reset makes it happen once.
  if (growth && growth->afterCall == callCount) {
    files[growth->path] += growth->bytes;
    growth.reset();
  }
  // Raised before the faults are looked at, so the first call has number 1. The records kept by
  // call number use the same counting.
  ++callCount;
  // Has to come before the next line, which moves the call away.
  if (afterEachCall) callUnderWay_ = call;
  if (recordsCalls) calls.push_back(std::move(call));
  // Both flags hold for one call only; without this, a fault meant for one write would also hit
  // the ones after it.
  shortenThisWrite_ = false;
  deviceErrorThisCall_ = false;
  // After a kill the object still takes calls, for instance from destructors while Killed unwinds
  // the stack, but refuses them so that they cannot change the files.
  if (killed) return refusal(os_error::kInvalidFunction);
  const bool injectedHere = injected && injected->callNumber == callCount;
  // A kill comes before the call, whatever the call would have answered.
  if (injectedHere && injected->fault == Fault::Kill) {
    killed = true;
    throw Killed{};
  }
  // Checked before the injected fault, so if both apply to a call the answer is access denied and
  // not the injected code.
  if (refusedKind == kind) return refusal(os_error::kAccessDenied);
  if (!injectedHere) return std::nullopt;
  switch (injected->fault) {
    // A kill has already thrown above and does not get here; the label only completes the switch.
    case Fault::Kill:
    case Fault::Refuse:
      return refusal(injected->code);
    case Fault::WriteShort:
      // Only write and copyRange look at this flag, so on another kind of call the fault has no
      // effect.
      shortenThisWrite_ = true;
      break;
    case Fault::DeviceErrorOnSuccess:
      deviceErrorThisCall_ = true;
      break;
  }
  return std::nullopt;
}

// A missing file in a known directory and a missing directory are different errors. The run tests
// depend on it: a missing log ends with 53, one in "nodir" with 76.
OsOutcome MemoryFileSystem::refusalOfMissing(const std::string& path) const {
  return refusal(directories.contains(directoryOf(path)) ? os_error::kFileNotFound
                                                         : os_error::kPathNotFound);
}

// Pipes are not included, so a pipe can be opened only if it also has an entry in files.
bool MemoryFileSystem::isDevice(const std::string& path) const {
  return characterDevices.contains(path) || blockDevices.contains(path);
}

// The devices come first, so readsAsPipe turns all other files into pipes but leaves the devices
// what they are.
platform::DeviceKind MemoryFileSystem::kindOf(const std::string& path) const {
  if (characterDevices.contains(path)) return platform::DeviceKind::CharacterDevice;
  if (blockDevices.contains(path)) return platform::DeviceKind::BlockDevice;
  if (readsAsPipe || pipes.contains(path)) return platform::DeviceKind::Pipe;
  return platform::DeviceKind::DiskFile;
}

// Handle numbers only go up, so a handle that was closed cannot come to mean a file opened later.
// Created files pass through here too and therefore appear among the opened paths.
OsResult<platform::Handle> MemoryFileSystem::handOut(const std::string& path) {
  platform::Handle handle = nextHandle_++;
  open_[handle] = OpenFile{path};
  if (recordsCalls) openedPaths_.push_back(path);
  return OsResult<platform::Handle>::success(handle);
}

// Gives one key to the different ways of naming a file. Names in the home directory are kept
// relative, so "toss.log" there and the same file with the full path meet in one entry. With
// "/mail" as current directory, "toss.log" becomes "/mail/toss.log". Nothing else is resolved:
// "./toss.log" is another key.
std::string MemoryFileSystem::keyOf(const std::string& path) const {
  const std::string home = std::string(kHome) + "/";
  if (path.starts_with(home)) return path.substr(home.size());
  if (path.starts_with('/') || currentDirectoryPath == kHome) return path;
  return currentDirectoryPath + "/" + path;
}

bool MemoryFileSystem::isOpen(const std::string& path) const {
  return std::any_of(open_.begin(), open_.end(),
                     [&](const auto& handle) { return handle.second.path == path; });
}

// Used to fill in the record before a call is judged, so an unknown handle gives an empty name
// here. The calls that go on to use the handle look it up with at, which throws.
std::string MemoryFileSystem::fileOf(platform::Handle handle) const {
  auto found = open_.find(handle);
  return found == open_.end() ? std::string() : found->second.path;
}

// The three ways to open share this path and differ only in the recorded kind and the check for
// read-only files. The name is recorded as the program gave it, while the files are looked up by
// key.
OsResult<platform::Handle> MemoryFileSystem::open(CallKind kind, const std::string& name) {
  if (auto fault = begin({kind, name, {}})) return OsResult<platform::Handle>::failureOf(*fault);
  const std::string path = keyOf(name);
  bool exists = files.contains(path) || isDevice(path);
  if (!exists) return finish(OsResult<platform::Handle>::failureOf(refusalOfMissing(path)));
  // Only opening for update is refused here; a read-only file can still be opened for reading or
  // as a state file.
  if (kind == CallKind::OpenForUpdate && readOnly.contains(path)) {
    return finish(OsResult<platform::Handle>::refusal(os_error::kAccessDenied));
  }
  return finish(handOut(path));
}

OsResult<platform::Handle> MemoryFileSystem::openForReading(const std::string& path) {
  return open(CallKind::OpenForReading, path);
}

OsResult<platform::Handle> MemoryFileSystem::openForUpdate(const std::string& path) {
  return open(CallKind::OpenForUpdate, path);
}

OsResult<platform::Handle> MemoryFileSystem::openStateFile(const std::string& path) {
  return open(CallKind::OpenStateFile, path);
}

OsResult<platform::Handle> MemoryFileSystem::create(const std::string& name) {
  if (auto fault = begin({CallKind::Create, name, {}})) {
    return OsResult<platform::Handle>::failureOf(*fault);
  }
  const std::string path = keyOf(name);
  if (!directories.contains(directoryOf(path))) {
    return finish(OsResult<platform::Handle>::refusal(os_error::kPathNotFound));
  }
  // An existing file is refused and keeps its bytes; creating does not empty it.
  if (files.contains(path))
    return finish(OsResult<platform::Handle>::refusal(os_error::kFileExists));
  // The lookup alone adds an empty entry under the name.
  files[path];
  return finish(handOut(path));
}

// The files keep no owner or permissions; the model's file is recorded with the call.
OsResult<platform::Handle> MemoryFileSystem::createLike(const std::string& name,
                                                        platform::Handle model) {
  // The new file's name goes into the path and the model's file into the last field, so a test can
  // check which file the new one was made like.
  if (auto fault = begin({CallKind::CreateLike, name, {}, fileOf(model)})) {
    return OsResult<platform::Handle>::failureOf(*fault);
  }
  const std::string path = keyOf(name);
  if (!directories.contains(directoryOf(path))) {
    return finish(OsResult<platform::Handle>::refusal(os_error::kPathNotFound));
  }
  if (files.contains(path))
    return finish(OsResult<platform::Handle>::refusal(os_error::kFileExists));
  files[path];
  return finish(handOut(path));
}

OsResult<platform::FileInfo> MemoryFileSystem::describe(platform::Handle handle) {
  if (auto fault = begin({CallKind::Describe, {}, {}, fileOf(handle)})) {
    return OsResult<platform::FileInfo>::failureOf(*fault);
  }
  const std::string& path = open_.at(handle).path;
  // The first number of the identity is the same for all files, so the inode alone tells them
  // apart. A file listed in withOtherLinks reports two links, any other one.
  return finish(OsResult<platform::FileInfo>::success(
      platform::FileInfo{kindOf(path), platform::FileIdentity{1, inodeOf(path)},
                         withOtherLinks.contains(path) ? 2u : 1u}));
}

// A file gets its number when it is first asked for and keeps it. The next number is used up only
// if the entry is new, and numbers are not handed out twice, so a file removed and made again
// under the same name has another identity.
std::uint64_t MemoryFileSystem::inodeOf(const std::string& path) {
  auto [entry, added] = inodes_.try_emplace(path, nextInode_);
  if (added) ++nextInode_;
  return entry->second;
}

OsResult<std::uint64_t> MemoryFileSystem::seek(platform::Handle handle, std::uint64_t offset,
                                               platform::SeekOrigin origin) {
  if (auto fault = begin({CallKind::Seek, {}, {}, fileOf(handle)})) {
    return OsResult<std::uint64_t>::failureOf(*fault);
  }
  OpenFile& file = open_.at(handle);
  // A pipe has no position to move to, so the program must get by without seeking.
  if (kindOf(file.path) == platform::DeviceKind::Pipe) {
    return finish(OsResult<std::uint64_t>::refusal(os_error::kOtherError));
  }
  // From the start the offset is the position; otherwise it is added to the size, so 0 means the
  // end. A position past the end is accepted: a read there takes nothing, and a write fills the
  // gap.
  file.position = origin == platform::SeekOrigin::Start ? offset : files[file.path].size() + offset;
  if (recordsCalls) spanByCall[callCount] = {file.position, 0};
  return finish(OsResult<std::uint64_t>::success(file.position));
}

OsResult<std::size_t> MemoryFileSystem::read(platform::Handle handle, char* buffer,
                                             std::size_t count) {
  if (auto fault = begin({CallKind::Read, {}, {}, fileOf(handle)}))
    return OsResult<std::size_t>::failureOf(*fault);
  OpenFile& file = open_.at(handle);
  const std::string& bytes = files[file.path];
  if (kindOf(file.path) == platform::DeviceKind::Pipe) {
    // Pipe reads are cut to 1, 2, 3 and so on up to 13 bytes, then start again at 1, and never
    // exceed what was asked for. Code that takes one short read for the end of the data fails on
    // this.
    count = std::min(count, 1 + file.reads++ % kLongestPipeRead);
  }
  // The comparison comes before the subtraction because both numbers are unsigned: a position past
  // the end would otherwise give a huge count instead of zero.
  std::size_t available = file.position < bytes.size() ? bytes.size() - file.position : 0;
  std::size_t taken = std::min(count, available);
  if (recordsCalls) spanByCall[callCount] = {file.position, taken};
  std::copy_n(bytes.data() + file.position, taken, buffer);
  file.position += taken;
  return finish(OsResult<std::size_t>::success(taken));
}

OsResult<std::size_t> MemoryFileSystem::write(platform::Handle handle, const char* bytes,
                                              std::size_t count) {
  Call call{CallKind::Write, {}, {}, fileOf(handle)};
  // These are the bytes the program asked to write, recorded even if the call is refused or cut
  // short. What reached the file is kept separately in writtenByCall.
  if (recordsCalls) call.bytes.assign(bytes, count);
  if (auto fault = begin(std::move(call))) return OsResult<std::size_t>::failureOf(*fault);
  // A shortened write takes half, rounded down: 5 bytes become 2, and 1 becomes 0. It is still
  // reported as a success, so only the returned count tells the caller.
  std::size_t taken = shortenThisWrite_ ? count / 2 : count;
  writeAtPositionOf(open_.at(handle), std::string_view(bytes, taken));
  return finish(OsResult<std::size_t>::success(taken));
}

void MemoryFileSystem::writeAtPositionOf(OpenFile& file, std::string_view bytes) {
  std::string& contents = files[file.path];
  // An appending handle goes to the current end at each write, so bytes added by someone else in
  // the meantime are not written over.
  if (file.appends) file.position = contents.size();
  // Grows the file first, because replace throws if the position lies past the end. With 10 bytes,
  // position 12 and 3 new bytes the size becomes 15, and bytes 10 and 11 are zero.
  if (contents.size() < file.position + bytes.size()) contents.resize(file.position + bytes.size());
  contents.replace(file.position, bytes.size(), bytes);
  if (recordsCalls) {
    writtenByCall[callCount] = bytes;
    spanByCall[callCount] = {file.position, bytes.size()};
  }
  file.position += bytes.size();
}

OsResult<std::size_t> MemoryFileSystem::copyRange(platform::Handle from, std::uint64_t offset,
                                                  platform::Handle to, std::size_t count) {
  const std::string source = fileOf(from);
  auto found = files.find(source);
  std::string asked;
  // The source is read by offset and its handle's position stays as it is. The check keeps substr
  // from throwing; an offset at or past the end copies nothing and succeeds with 0.
  if (found != files.end() && offset < found->second.size())
    asked = found->second.substr(offset, count);
  // The source goes into the path and the target into the last field, where write also puts the
  // file that changes.
  Call call{CallKind::CopyRange, source, {}, fileOf(to)};
  if (recordsCalls) call.bytes = asked;
  if (auto fault = begin(std::move(call))) return OsResult<std::size_t>::failureOf(*fault);
  if (shortenThisWrite_) asked.resize(asked.size() / 2);
  writeAtPositionOf(open_.at(to), asked);
  return finish(OsResult<std::size_t>::success(asked.size()));
}

OsResult<Done> MemoryFileSystem::close(platform::Handle handle) {
  // A refused close still releases the handle, as on Linux.
  std::optional<OsOutcome> fault = begin({CallKind::Close, {}, {}, fileOf(handle)});
  // Comes after begin, whose record needs the name that goes with the handle. A kill throws out of
  // begin, and the handle then stays open.
  open_.erase(handle);
  if (fault) return OsResult<Done>::failureOf(*fault);
  return finish(OsResult<Done>::success());
}

// Puts the files back to what the disk held and drops all handles. The recorded calls, the call
// count, killed and any injected fault stay as they are.
void MemoryFileSystem::restoreAfterPowerLoss(const std::map<std::string, DiskFile>& disk,
                                             std::uint64_t inodesUsed) {
  files.clear();
  inodes_.clear();
  open_.clear();
  for (const auto& [name, file] : disk) {
    files[name] = file.bytes;
    inodes_[name] = file.inode;
  }
  // Takes the larger number, so the counter does not go back to inodes given out earlier: with 5
  // here and 9 passed in, the next new file gets 9.
  nextInode_ = std::max(nextInode_, inodesUsed);
}

std::vector<std::string> MemoryFileSystem::namesDifferingOnlyInCase(const std::string& name) {
  auto lower = [](std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  std::vector<std::string> names;
  for (const auto& [path, bytes] : files) {
    if (path != name && lower(path) == lower(name)) names.push_back(path);
  }
  return names;
}

// The lock is granted at once, nothing is remembered about it, and the wait argument is not used.
// Waiting for another holder can therefore be tested only on real files.
OsResult<Done> MemoryFileSystem::lockForAppending(platform::Handle handle, platform::LockWait&) {
  if (auto fault = begin({CallKind::Lock, {}, {}, fileOf(handle)}))
    return OsResult<Done>::failureOf(*fault);
  if (!replacedWhileLocking.empty()) {
    const std::string path = open_.at(handle).path;
    // Plays another process that swaps the file while the lock is being taken. The handle now
    // leads to the old file and the path to the new one or to none, which pathNamesFile can show.
    // Each lock uses up one entry, so several swaps in a row can be set up.
    replaceUnderHandles(path, replacedWhileLocking.front());
    replacedWhileLocking.erase(replacedWhileLocking.begin());
  }
  return finish(OsResult<Done>::success());
}

void MemoryFileSystem::replaceUnderHandles(const std::string& path,
                                           const std::optional<std::string>& bytes) {
  const std::string removed = path + std::string(kRemoved);
  // The old file keeps its inode under the new key, so open handles still describe the same
  // identity. The path's own number is dropped, and a new file there gets a fresh one.
  inodes_[removed] = inodeOf(path);
  inodes_.erase(path);
  files[removed] = std::move(files[path]);
  files.erase(path);
  // Handles find their file by name, so they have to be pointed at the new key; otherwise they
  // would read and write the replacement.
  for (auto& [handle, file] : open_) {
    if (file.path == path) file.path = removed;
  }
  // Without bytes the path is left empty, as after a removal; with them, even an empty string, a
  // new file stands there.
  if (bytes) files[path] = *bytes;
}

OsResult<bool> MemoryFileSystem::pathNamesFile(const std::string& path,
                                               platform::FileIdentity identity) {
  if (auto fault = begin({CallKind::PathNamesFile, path, {}})) {
    return OsResult<bool>::failureOf(*fault);
  }
  const std::string key = keyOf(path);
  // A missing file is a plain "no" and not a refusal. It is looked for first because inodeOf would
  // give a number to a name that has no file.
  bool leads = files.contains(key) && platform::FileIdentity{1, inodeOf(key)} == identity;
  return finish(OsResult<bool>::success(leads));
}

OsResult<Done> MemoryFileSystem::writeAtPosition(platform::Handle handle) {
  if (auto fault = begin({CallKind::WriteAtPosition, {}, {}, fileOf(handle)}))
    return OsResult<Done>::failureOf(*fault);
  // Only the mode changes. The next write starts at the handle's position, which after an append
  // is the end of the appended bytes.
  open_.at(handle).appends = false;
  return finish(OsResult<Done>::success());
}

OsResult<Done> MemoryFileSystem::appendAtEnd(platform::Handle handle) {
  if (auto fault = begin({CallKind::AppendAtEnd, {}, {}, fileOf(handle)}))
    return OsResult<Done>::failureOf(*fault);
  open_.at(handle).appends = true;
  return finish(OsResult<Done>::success());
}

OsResult<Done> MemoryFileSystem::truncate(platform::Handle handle, std::uint64_t size) {
  if (auto fault = begin({CallKind::Truncate, {}, {}, fileOf(handle)}))
    return OsResult<Done>::failureOf(*fault);
  // A size beyond the end lengthens the file with zero bytes. Positions of open handles stay, so a
  // later write at a position past the new end leaves zeros in between.
  files[open_.at(handle).path].resize(size);
  return finish(OsResult<Done>::success());
}

// There is nothing to flush in memory. The call still counts and is recorded, so a test can check
// its place in the order or make it fail.
OsResult<Done> MemoryFileSystem::sync(platform::Handle handle) {
  if (auto fault = begin({CallKind::Sync, {}, {}, fileOf(handle)}))
    return OsResult<Done>::failureOf(*fault);
  return finish(OsResult<Done>::success());
}

OsResult<Done> MemoryFileSystem::syncDirectoryOf(const std::string& path) {
  if (auto fault = begin({CallKind::SyncDirectory, path, {}}))
    return OsResult<Done>::failureOf(*fault);
  return finish(OsResult<Done>::success());
}

OsResult<Done> MemoryFileSystem::rename(const std::string& fromName, const std::string& toName) {
  if (auto fault = begin({CallKind::Rename, fromName, toName}))
    return OsResult<Done>::failureOf(*fault);
  const std::string from = keyOf(fromName);
  const std::string to = keyOf(toName);
  auto found = files.find(from);
  // A missing source is refused before the target is touched, so a failed rename leaves the file
  // under the target name alone.
  if (found == files.end()) return finish(OsResult<Done>::failureOf(refusalOfMissing(from)));
  // Handles on the file that the name led to keep that file, as on Linux.
  if (files.contains(to) && isOpen(to)) replaceUnderHandles(to, std::nullopt);
  // Looked up again because replaceUnderHandles adds to and erases from files, so the earlier
  // iterator is not relied on.
  found = files.find(from);
  std::string bytes = std::move(found->second);
  files.erase(found);
  files[to] = std::move(bytes);
  // The identity moves with the file: if the source had inode 4, the target name has 4 afterwards.
  // The target's old number must go first, as insert would leave an existing entry in place. A
  // source that was never asked for its number has none to move.
  inodes_.erase(to);
  if (auto inode = inodes_.extract(from)) {
    inode.key() = to;
    inodes_.insert(std::move(inode));
  }
  return finish(OsResult<Done>::success());
}

OsResult<Done> MemoryFileSystem::remove(const std::string& name) {
  if (auto fault = begin({CallKind::Remove, name, {}})) return OsResult<Done>::failureOf(*fault);
  const std::string path = keyOf(name);
  // The erase is also the test: a count of 0 means there was no such file, and nothing has
  // changed.
  if (files.erase(path) == 0) return finish(OsResult<Done>::failureOf(refusalOfMissing(path)));
  // Without this, a file made later under the same name would pass for the removed one.
  inodes_.erase(path);
  return finish(OsResult<Done>::success());
}

// The files have no links: every name leads to itself.
OsResult<std::string> MemoryFileSystem::pathPastLinks(const std::string& path) {
  if (auto fault = begin({CallKind::PathPastLinks, path, {}}))
    return OsResult<std::string>::failureOf(*fault);
  if (!files.contains(keyOf(path)))
    return finish(OsResult<std::string>::failureOf(refusalOfMissing(keyOf(path))));
  // Returns the name as it was given and not the key, so the program can go on using it as its own
  // path.
  return finish(OsResult<std::string>::success(path));
}

OsResult<std::string> MemoryFileSystem::workingDirectory() {
  if (auto fault = begin({CallKind::CurrentDirectory, {}, {}}))
    return OsResult<std::string>::failureOf(*fault);
  return finish(OsResult<std::string>::success(currentDirectory()));
}

// Answers by the checks that opening uses, but hands out no handle, so nothing has to be closed
// and the path does not join the opened ones. Read-only matters only when access for writing is
// asked for.
OsResult<platform::DeviceKind> MemoryFileSystem::probeExisting(const std::string& name,
                                                               platform::Access access) {
  if (auto fault = begin({CallKind::ProbeExisting, name, {}})) {
    return OsResult<platform::DeviceKind>::failureOf(*fault);
  }
  const std::string path = keyOf(name);
  bool exists = files.contains(path) || isDevice(path);
  if (!exists) return finish(OsResult<platform::DeviceKind>::failureOf(refusalOfMissing(path)));
  if (access == platform::Access::ReadWrite && readOnly.contains(path)) {
    return finish(OsResult<platform::DeviceKind>::refusal(os_error::kAccessDenied));
  }
  return finish(OsResult<platform::DeviceKind>::success(kindOf(path)));
}

// A creation or a rename needs only the directory; the files in memory have no owners, so a file
// made like another is judged as any creation.
OsResult<Done> MemoryFileSystem::probeNamesIn(Call call) {
  // Worked out first, because the call is moved into begin on the next line.
  const std::string directory = directoryOf(call.path);
  if (auto fault = begin(std::move(call))) return OsResult<Done>::failureOf(*fault);
  if (!directories.contains(directory))
    return finish(OsResult<Done>::refusal(os_error::kPathNotFound));
  return finish(OsResult<Done>::success());
}

OsResult<Done> MemoryFileSystem::probeCreate(const std::string& path) {
  return probeNamesIn({CallKind::ProbeCreate, path, {}});
}

OsResult<Done> MemoryFileSystem::probeCreateLike(const std::string& path,
                                                 const std::string& model) {
  // The model is given by path here, not by handle, and is only recorded; it need not exist.
  return probeNamesIn({CallKind::ProbeCreateLike, path, {}, model});
}

OsResult<Done> MemoryFileSystem::probeReplace(const std::string& path) {
  return probeNamesIn({CallKind::ProbeReplace, path, {}});
}

// Refuses a missing file as remove does, but leaves an existing one and its inode number in place.
OsResult<Done> MemoryFileSystem::probeRemove(const std::string& path) {
  if (auto fault = begin({CallKind::ProbeRemove, path, {}}))
    return OsResult<Done>::failureOf(*fault);
  if (!files.contains(path)) return finish(OsResult<Done>::failureOf(refusalOfMissing(path)));
  return finish(OsResult<Done>::success());
}

}  // namespace parmoden::testing
