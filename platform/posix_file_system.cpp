// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>

#include "platform/posix_errors.h"
#include "platform/posix_file_info.h"
#include "platform/retry_interrupted.h"
#include "platform/shared_directory.h"

namespace parmoden::platform {
namespace {

constexpr mode_t kCreateMode = 0666;
// A copy of a file stays the user's alone until it has that file's owner and permissions.
constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kPermissionBits = 07777;
constexpr int kOpenFlags = O_NOCTTY | O_CLOEXEC;

OsResult<Handle> opened(int descriptor, const std::string& path) {
  if (descriptor >= 0) return OsResult<Handle>::success(descriptor);
  if (errno == ENOENT)
    return OsResult<Handle>::refusal(notFoundCode(path), {SystemCall::Open, ENOENT});
  return refusalOfErrno<Handle>(errno, Transfer::Input, SystemCall::Open);
}

int openFile(const std::string& path, int flags, mode_t mode = kCreateMode) {
  return retryInterrupted([&] { return ::open(path.c_str(), flags | kOpenFlags, mode); });
}

// The open of an existing file, past the rules of shared directories: a name there that was no
// link when it was looked at is not followed if it has become one since.
OsResult<Handle> openExisting(const std::string& path, int flags, Access access) {
  OsResult<LookedAtPath> looked = lookBeforeOpening(path, access);
  if (looked.failed) return OsResult<Handle>::failureOf(looked);
  bool keepsItsName = looked.value.sharedDirectory && !looked.value.lastNameIsLink;
  int descriptor = openFile(path, keepsItsName ? flags | O_NOFOLLOW : flags);
  if (descriptor < 0 && keepsItsName && errno == ELOOP) {
    return OsResult<Handle>::failureOf(refusalBy(OpenRule::FileChanged));
  }
  OsResult<Handle> result = opened(descriptor, path);
  if (result.failed) return result;
  OsOutcome checked = checkOpenedFile(looked.value, descriptor, access);
  if (!checked.failed) return result;
  ::close(descriptor);
  return OsResult<Handle>::failureOf(checked);
}

// Kept out of the read's own path, which runs for every block of the log.
[[gnu::cold, gnu::noinline]] OsResult<std::size_t> readRefused(Handle handle, char* buffer,
                                                               std::size_t count) {
  ssize_t got =
      errno == EINTR ? retryInterrupted([&] { return ::read(handle, buffer, count); }) : -1;
  if (got >= 0) return OsResult<std::size_t>::success(static_cast<std::size_t>(got));
  return refusalOfErrno<std::size_t>(errno, Transfer::Input, SystemCall::Read);
}

// Kept out of the write's own path, which runs for every item of every line.
[[gnu::cold, gnu::noinline]] OsResult<std::size_t> writeRefused(Handle handle, const char* bytes,
                                                                std::size_t count) {
  ssize_t put =
      errno == EINTR ? retryInterrupted([&] { return ::write(handle, bytes, count); }) : -1;
  if (put >= 0) return OsResult<std::size_t>::success(static_cast<std::size_t>(put));
  if (meansDiskFull(errno)) return OsResult<std::size_t>::success(0);
  return refusalOfErrno<std::size_t>(errno, Transfer::Output, SystemCall::Write);
}

}  // namespace

OsResult<Handle> PosixFileSystem::openForReading(const std::string& path) {
  return openExisting(path, O_RDONLY, Access::Read);
}

OsResult<Handle> PosixFileSystem::openForUpdate(const std::string& path) {
  return openExisting(path, O_RDWR, Access::ReadWrite);
}

OsResult<Handle> PosixFileSystem::openStateFile(const std::string& path) {
  return openExisting(path, O_RDONLY | O_NONBLOCK, Access::ReadWrite);
}

OsResult<Handle> PosixFileSystem::create(const std::string& path) {
  return opened(openFile(path, O_RDWR | O_CREAT | O_EXCL), path);
}

namespace {

// The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
OsOutcome giveOwnerAndMode(int descriptor, const struct stat& model) {
  if (::fchown(descriptor, model.st_uid, model.st_gid) != 0)
    return outcomeOfErrno(errno, Transfer::Output, SystemCall::Fchown);
  if (::fchmod(descriptor, model.st_mode & kPermissionBits) != 0)
    return outcomeOfErrno(errno, Transfer::Output, SystemCall::Fchmod);
  return OsOutcome{};
}

}  // namespace

OsResult<Handle> PosixFileSystem::createLike(const std::string& path, Handle model) {
  struct stat modelInfo {};
  if (::fstat(model, &modelInfo) != 0)
    return refusalOfErrno<Handle>(errno, Transfer::Input, SystemCall::Fstat);
  OsResult<Handle> created = opened(openFile(path, O_RDWR | O_CREAT | O_EXCL, kPrivateMode), path);
  if (created.failed) return created;
  OsOutcome given = giveOwnerAndMode(created.value, modelInfo);
  if (!given.failed) return created;
  ::unlink(path.c_str());
  ::close(created.value);
  return OsResult<Handle>::failureOf(given);
}

OsResult<FileInfo> PosixFileSystem::describe(Handle handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0)
    return refusalOfErrno<FileInfo>(errno, Transfer::Input, SystemCall::Fstat);
  return OsResult<FileInfo>::success(fileInfoOf(info));
}

OsResult<std::uint64_t> PosixFileSystem::seek(Handle handle, std::uint64_t offset,
                                              SeekOrigin origin) {
  int whence = origin == SeekOrigin::Start ? SEEK_SET : SEEK_END;
  off_t position = ::lseek(handle, static_cast<off_t>(offset), whence);
  if (position < 0) return refusalOfErrno<std::uint64_t>(errno, Transfer::Input, SystemCall::Lseek);
  return OsResult<std::uint64_t>::success(static_cast<std::uint64_t>(position));
}

OsResult<std::size_t> PosixFileSystem::read(Handle handle, char* buffer, std::size_t count) {
  ssize_t got = ::read(handle, buffer, count);
  if (got >= 0) [[likely]]
    return OsResult<std::size_t>::success(static_cast<std::size_t>(got));
  return readRefused(handle, buffer, count);
}

OsResult<std::size_t> PosixFileSystem::write(Handle handle, const char* bytes, std::size_t count) {
  ssize_t put = ::write(handle, bytes, count);
  if (put >= 0) [[likely]]
    return OsResult<std::size_t>::success(static_cast<std::size_t>(put));
  return writeRefused(handle, bytes, count);
}

// Refused as a write is: the copy writes the file it changes.
OsResult<std::size_t> PosixFileSystem::copyRange(Handle from, std::uint64_t offset, Handle to,
                                                 std::size_t count) {
  auto fromOffset = static_cast<off_t>(offset);
  ssize_t copied =
      retryInterrupted([&] { return ::copy_file_range(from, &fromOffset, to, nullptr, count, 0); });
  if (copied >= 0) return OsResult<std::size_t>::success(static_cast<std::size_t>(copied));
  return refusalOfErrno<std::size_t>(errno, Transfer::Output, SystemCall::CopyFileRange);
}

OsResult<Done> PosixFileSystem::close(Handle handle) {
  if (terminal_) terminal_->endRawMode(handle);
  // On Linux the descriptor is released even when close reports EINTR, so it is not retried.
  if (::close(handle) != 0 && errno != EINTR) {
    return refusalOfErrno<Done>(errno, Transfer::Output, SystemCall::Close);
  }
  return OsResult<Done>::success();
}

namespace {

using Clock = std::chrono::steady_clock;

// A file system that keeps no locks of a kind lets every run through.
bool keepsNoLocks(int error) {
  return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// Taken without waiting: true when held, false when another program holds it.
OsResult<bool> tryFlock(Handle handle) {
  if (::flock(handle, LOCK_EX | LOCK_NB) == 0 || keepsNoLocks(errno)) {
    return OsResult<bool>::success(true);
  }
  if (errno == EWOULDBLOCK || errno == EINTR) return OsResult<bool>::success(false);
  return refusalOfErrno<bool>(errno, Transfer::Output, SystemCall::Flock);
}

// A record lock over the whole file, however long it grows, which the locks of fcntl and lockf in
// other programs meet. It belongs to the open file, not to the process: closing another
// descriptor of the same file does not let go of it, and where flock is carried out as a record
// lock (NFS) the two locks of one open file never wait for each other.
OsResult<bool> tryRecordLock(Handle handle) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(handle, F_OFD_SETLK, &whole) == 0 || keepsNoLocks(errno)) {
    return OsResult<bool>::success(true);
  }
  if (errno == EAGAIN || errno == EACCES || errno == EINTR) return OsResult<bool>::success(false);
  return refusalOfErrno<bool>(errno, Transfer::Output, SystemCall::Fcntl);
}

// Both locks or neither: holding one while waiting for the other would keep a program that takes
// them the other way round waiting for this run, and this run for it. Gives the call whose lock
// another program holds, None once both are held.
OsResult<SystemCall> tryBothLocks(Handle handle) {
  OsResult<bool> flocked = tryFlock(handle);
  if (flocked.failed) return OsResult<SystemCall>::failureOf(flocked);
  if (!flocked.value) return OsResult<SystemCall>::success(SystemCall::Flock);
  OsResult<bool> recorded = tryRecordLock(handle);
  if (recorded.failed) return OsResult<SystemCall>::failureOf(recorded);
  if (recorded.value) return OsResult<SystemCall>::success(SystemCall::None);
  ::flock(handle, LOCK_UN);
  return OsResult<SystemCall>::success(SystemCall::Fcntl);
}

OsResult<Done> lockBusy(SystemCall call) {
  return refusalOfErrno<Done>(EWOULDBLOCK, Transfer::Output, call);
}

// Tells the end of a wait however the wait ends.
class ToldWait {
 public:
  explicit ToldWait(LockWaitObserver* observer) : observer_(observer) {
    if (observer_) observer_->lockWaitBegins();
  }
  ToldWait(const ToldWait&) = delete;
  ToldWait& operator=(const ToldWait&) = delete;
  ~ToldWait() {
    if (observer_) observer_->lockWaitEnds();
  }

 private:
  LockWaitObserver* observer_;
};

}  // namespace

OsResult<Done> PosixFileSystem::lockForAppending(Handle handle, LockWait& wait) {
  if (!wait.deadline) {
    wait.deadline = Clock::now() + lockWait_;
  } else if (Clock::now() >= *wait.deadline) {
    return lockBusy(SystemCall::Flock);
  }
  OsResult<SystemCall> busy = tryBothLocks(handle);
  if (busy.failed) return OsResult<Done>::failureOf(busy);
  if (busy.value == SystemCall::None) return OsResult<Done>::success();
  ToldWait told(lockWaits_);
  return waitForLocks(handle, *wait.deadline);
}

OsResult<Done> PosixFileSystem::waitForLocks(Handle handle, Clock::time_point deadline) {
  std::chrono::milliseconds pause(1);
  for (;;) {
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
    OsResult<SystemCall> busy = tryBothLocks(handle);
    if (busy.failed) return OsResult<Done>::failureOf(busy);
    if (busy.value == SystemCall::None) return OsResult<Done>::success();
    if (Clock::now() >= deadline) return lockBusy(busy.value);
  }
}

OsResult<Done> PosixFileSystem::truncate(Handle handle, std::uint64_t size) {
  if (retryInterrupted([&] { return ::ftruncate(handle, static_cast<off_t>(size)); }) != 0)
    return refusalOfErrno<Done>(errno, Transfer::Output, SystemCall::Ftruncate);
  return OsResult<Done>::success();
}

OsResult<Done> PosixFileSystem::sync(Handle handle) {
  if (retryInterrupted([&] { return ::fsync(handle); }) != 0)
    return refusalOfErrno<Done>(errno, Transfer::Output, SystemCall::Fsync);
  return OsResult<Done>::success();
}

OsResult<Done> PosixFileSystem::syncDirectoryOf(const std::string& path) {
  int directory = openFile(directoryOf(path), O_RDONLY | O_DIRECTORY);
  if (directory < 0) return refusalOfErrno<Done>(errno, Transfer::Input, SystemCall::Open);
  OsResult<Done> synced = sync(directory);
  ::close(directory);
  return synced;
}

OsResult<Done> PosixFileSystem::rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    return refusalOfErrno<Done>(errno, Transfer::Output, SystemCall::Rename);
  return OsResult<Done>::success();
}

OsResult<Done> PosixFileSystem::remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT)
      return OsResult<Done>::refusal(notFoundCode(path), {SystemCall::Unlink, ENOENT});
    return refusalOfErrno<Done>(errno, Transfer::Output, SystemCall::Unlink);
  }
  return OsResult<Done>::success();
}

OsResult<std::string> PosixFileSystem::pathPastLinks(const std::string& path) {
  return platform::pathPastLinks(path);
}

OsResult<bool> PosixFileSystem::pathNamesFile(const std::string& path, FileIdentity identity) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return OsResult<bool>::success(false);
    return refusalOfErrno<bool>(errno, Transfer::Input, SystemCall::Stat);
  }
  return OsResult<bool>::success(fileInfoOf(info).identity == identity);
}

// The bulletin is opened with no other status flag, so setting this one alone clears none.
OsResult<Done> PosixFileSystem::appendAtEnd(Handle handle) {
  if (::fcntl(handle, F_SETFL, O_APPEND) != 0) {
    return refusalOfErrno<Done>(errno, Transfer::Output, SystemCall::Fcntl);
  }
  return OsResult<Done>::success();
}

OsResult<Done> PosixFileSystem::writeAtPosition(Handle handle) {
  if (::fcntl(handle, F_SETFL, 0) != 0) {
    return refusalOfErrno<Done>(errno, Transfer::Output, SystemCall::Fcntl);
  }
  return OsResult<Done>::success();
}

OsResult<std::string> PosixFileSystem::workingDirectory() {
  std::array<char, 4097> name{};
  if (::getcwd(name.data(), name.size()) == nullptr)
    return refusalOfErrno<std::string>(errno, Transfer::Input, SystemCall::Getcwd);
  return OsResult<std::string>::success(name.data());
}

}  // namespace parmoden::platform
