#include "platform/posix_file_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_errors.h"

namespace parmoden::platform {
namespace {

// A missing directory on the way is "path not found"; every other errno reads as it does for the
// file services' open and create.
OsResult refusalOf(int errorCode) {
  if (errorCode == ENOENT) return OsResult::refusal(os_error::kPathNotFound);
  return failureOf(errorCode, Transfer::Output);
}

bool allowed(const std::string& path, int rights) {
  return ::faccessat(AT_FDCWD, path.c_str(), rights, AT_EACCESS) == 0;
}

ProbedFile kindOf(const struct stat& info) {
  if (S_ISCHR(info.st_mode)) return ProbedFile::CharacterDevice;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return ProbedFile::Pipe;
  return ProbedFile::DiskFile;
}

OsResult probeMissing(const std::string& path) {
  struct stat link {};
  // A link to nowhere: the creation, which never follows an existing name, finds it taken.
  if (::lstat(path.c_str(), &link) == 0) return OsResult::refusal(os_error::kOtherError);
  std::string directory = directoryOf(path);
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return refusalOf(errno);
  if (!S_ISDIR(info.st_mode)) return OsResult::refusal(os_error::kPathNotFound);
  if (!allowed(directory, W_OK | X_OK)) return refusalOf(errno);
  return OsResult::success(static_cast<std::uint64_t>(ProbedFile::Missing));
}

}  // namespace

OsResult PosixFileProbe::probeReadWrite(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return errno == ENOENT ? probeMissing(path) : refusalOf(errno);
  }
  // open(2) for writing refuses a directory with EISDIR, which the file services call access
  // denied.
  if (S_ISDIR(info.st_mode)) return OsResult::refusal(os_error::kAccessDenied);
  if (!allowed(path, R_OK | W_OK)) return refusalOf(errno);
  return OsResult::success(static_cast<std::uint64_t>(kindOf(info)));
}

bool PosixFileProbe::sameFile(const std::string& first, const std::string& second) {
  struct stat firstInfo {};
  struct stat secondInfo {};
  return ::stat(first.c_str(), &firstInfo) == 0 && ::stat(second.c_str(), &secondInfo) == 0 &&
         firstInfo.st_dev == secondInfo.st_dev && firstInfo.st_ino == secondInfo.st_ino;
}

}  // namespace parmoden::platform
