#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/posix_errors.h"

namespace parmoden::platform {
namespace {

constexpr mode_t kCreateMode = 0666;
constexpr int kOpenFlags = O_NOCTTY | O_CLOEXEC;

bool directoryExists(const std::string& directory) {
  struct stat info {};
  return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The old services told "file not found" from "path not found"; errno alone does not.
int notFoundCode(const std::string& path) {
  return directoryExists(directoryOf(path)) ? os_error::kFileNotFound : os_error::kPathNotFound;
}

OsResult openFailure(int errorCode, const std::string& path) {
  if (errorCode == ENOENT) return OsResult::refusal(notFoundCode(path));
  return failureOf(errorCode, Transfer::Input);
}

OsResult opened(int descriptor, const std::string& path) {
  if (descriptor < 0) return openFailure(errno, path);
  return OsResult::success(static_cast<std::uint64_t>(descriptor));
}

template <typename Call>
auto retryInterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace

// A file-size limit must reach write as EFBIG, a disk that takes fewer bytes than asked, and not
// as SIGXFSZ, which would end the run without its report.
PosixFileSystem::PosixFileSystem() : previousFileSizeSignal_(std::signal(SIGXFSZ, SIG_IGN)) {}

PosixFileSystem::~PosixFileSystem() {
  while (!terminalsInRawMode_.empty()) restoreTerminal(terminalsInRawMode_.begin()->first);
  if (previousFileSizeSignal_ != SIG_ERR) std::signal(SIGXFSZ, previousFileSizeSignal_);
}

OsResult PosixFileSystem::openExisting(const std::string& path, AccessMode mode) {
  int access = mode == AccessMode::ReadOnly ? O_RDONLY : O_RDWR;
  return opened(retryInterrupted([&] { return ::open(path.c_str(), access | kOpenFlags); }), path);
}

OsResult PosixFileSystem::create(const std::string& path) {
  return opened(retryInterrupted([&] {
                  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, kCreateMode);
                }),
                path);
}

OsResult PosixFileSystem::deviceKind(Handle handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return failureOf(errno, Transfer::Input);
  DeviceKind kind = DeviceKind::DiskFile;
  if (S_ISCHR(info.st_mode)) {
    kind = DeviceKind::CharacterDevice;
  } else if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    kind = DeviceKind::Pipe;
  }
  return OsResult::success(static_cast<std::uint64_t>(kind));
}

OsResult PosixFileSystem::sameFile(Handle first, Handle second) {
  struct stat firstInfo {};
  struct stat secondInfo {};
  if (::fstat(first, &firstInfo) != 0 || ::fstat(second, &secondInfo) != 0) {
    return failureOf(errno, Transfer::Input);
  }
  bool same = firstInfo.st_dev == secondInfo.st_dev && firstInfo.st_ino == secondInfo.st_ino;
  return OsResult::success(same ? 1 : 0);
}

OsResult PosixFileSystem::setRawMode(Handle handle) {
  if (!::isatty(handle) || terminalsInRawMode_.contains(handle)) return OsResult::success();
  termios original{};
  if (::tcgetattr(handle, &original) != 0) return failureOf(errno, Transfer::Input);
  termios raw = original;
  ::cfmakeraw(&raw);
  if (::tcsetattr(handle, TCSANOW, &raw) != 0) return failureOf(errno, Transfer::Input);
  terminalsInRawMode_.emplace(handle, original);
  return OsResult::success();
}

OsResult PosixFileSystem::inputWaiting(Handle handle) {
  pollfd waiting{handle, POLLIN, 0};
  int ready = retryInterrupted([&] { return ::poll(&waiting, 1, 0); });
  if (ready < 0) return failureOf(errno, Transfer::Input);
  return OsResult::success((ready > 0 && (waiting.revents & POLLIN) != 0) ? 1 : 0);
}

OsResult PosixFileSystem::seek(Handle handle, std::uint64_t offset, SeekOrigin origin) {
  int whence = origin == SeekOrigin::Start ? SEEK_SET : SEEK_END;
  off_t position = ::lseek(handle, static_cast<off_t>(offset), whence);
  if (position < 0) return failureOf(errno, Transfer::Input);
  return OsResult::success(static_cast<std::uint64_t>(position));
}

OsResult PosixFileSystem::read(Handle handle, char* buffer, std::size_t count) {
  ssize_t got = retryInterrupted([&] { return ::read(handle, buffer, count); });
  if (got < 0) return failureOf(errno, Transfer::Input);
  return OsResult::success(static_cast<std::uint64_t>(got));
}

OsResult PosixFileSystem::write(Handle handle, const char* bytes, std::size_t count) {
  ssize_t put = retryInterrupted([&] { return ::write(handle, bytes, count); });
  if (put >= 0) return OsResult::success(static_cast<std::uint64_t>(put));
  // A full disk or a file-size limit is the disk taking fewer bytes than asked.
  if (errno == ENOSPC || errno == EFBIG) return OsResult::success(0);
  return failureOf(errno, Transfer::Output);
}

OsResult PosixFileSystem::close(Handle handle) {
  restoreTerminal(handle);
  // On Linux the descriptor is released even when close reports EINTR, so it is not retried.
  if (::close(handle) != 0 && errno != EINTR) return failureOf(errno, Transfer::Output);
  return OsResult::success();
}

void PosixFileSystem::restoreTerminal(Handle handle) {
  auto saved = terminalsInRawMode_.find(handle);
  if (saved == terminalsInRawMode_.end()) return;
  ::tcsetattr(handle, TCSANOW, &saved->second);
  terminalsInRawMode_.erase(saved);
}

}  // namespace parmoden::platform
