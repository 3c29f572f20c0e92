// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/posix_file_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>

#include "platform/posix_errors.h"
#include "platform/posix_file_info.h"
#include "platform/shared_directory.h"

namespace parmoden::platform {
namespace {

// A missing directory on the way is "path not found"; every other errno reads as it does for the
// file services' open and create.
template <typename T>
OsResult<T> refusalOf(int errorCode, SystemCall call) {
  if (errorCode == ENOENT) return OsResult<T>::refusal(os_error::kPathNotFound, {call, ENOENT});
  return refusalOfErrno<T>(errorCode, Transfer::Output, call);
}

bool allowed(const std::string& path, int rights) {
  return ::faccessat(AT_FDCWD, path.c_str(), rights, AT_EACCESS) == 0;
}

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// Enough to name what a sysop meant; a tree of names in every case stops there.
constexpr std::size_t kMostCaseVariants = 8;

std::vector<std::string_view> componentsOf(std::string_view path) {
  std::vector<std::string_view> components;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view component = path.substr(0, slash);
    if (!component.empty()) components.push_back(component);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return components;
}

// The names in the directory ("" for the current one, else ending in "/") that are the component
// in any case; "." and ".." stand as they are.
std::vector<std::string> entriesMatchingIgnoringCase(const std::string& directory,
                                                     std::string_view component) {
  if (component == "." || component == "..") return {std::string(component)};
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirectoryCloser> entries(
      ::opendir(directory.empty() ? "." : directory.c_str()));
  if (!entries) return names;
  while (const dirent* entry = ::readdir(entries.get())) {
    if (sameIgnoringCase(entry->d_name, component)) names.emplace_back(entry->d_name);
  }
  return names;
}

}  // namespace

std::string PosixFileProbe::currentDirectory() {
  char path[PATH_MAX];
  return ::getcwd(path, sizeof path) ? std::string(path) : std::string(".");
}

// Each name on the way is matched in any case, so "/BBS/Mail/qx.log" finds "/bbs/mail/QX.LOG".
std::vector<std::string> PosixFileProbe::namesDifferingOnlyInCase(const std::string& path) {
  std::vector<std::string> found = {path.starts_with('/') ? "/" : ""};
  std::vector<std::string_view> components = componentsOf(path);
  for (std::size_t index = 0; index < components.size(); ++index) {
    const std::string_view separator = index + 1 < components.size() ? "/" : "";
    std::vector<std::string> next;
    for (const std::string& directory : found) {
      for (const std::string& name : entriesMatchingIgnoringCase(directory, components[index])) {
        if (next.size() < kMostCaseVariants)
          next.push_back(directory + name + std::string(separator));
      }
    }
    found = std::move(next);
  }
  std::erase(found, path);
  return found;
}

OsResult<DeviceKind> PosixFileProbe::probeExisting(const std::string& path, Access access) {
  OsResult<LookedAtPath> looked = lookBeforeOpening(path, access);
  if (looked.failed) return OsResult<DeviceKind>::failureOf(looked);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT)
      return OsResult<DeviceKind>::refusal(notFoundCode(path), {SystemCall::Open, ENOENT});
    return refusalOf<DeviceKind>(errno, SystemCall::Open);
  }
  // open(2) refuses a socket, for reading as for writing.
  if (S_ISSOCK(info.st_mode)) return refusalOf<DeviceKind>(ENXIO, SystemCall::Open);
  bool writing = access == Access::ReadWrite;
  // open(2) for writing refuses a directory with EISDIR, which the file services call access
  // denied; for reading it opens, and the first read fails.
  if (writing && S_ISDIR(info.st_mode)) {
    return OsResult<DeviceKind>::refusal(os_error::kAccessDenied, {SystemCall::Open, EISDIR});
  }
  if (!allowed(path, writing ? R_OK | W_OK : R_OK))
    return refusalOf<DeviceKind>(errno, SystemCall::Open);
  return OsResult<DeviceKind>::success(deviceKindOf(info));
}

OsResult<Done> PosixFileProbe::probeCreate(const std::string& path) {
  struct stat link {};
  // A link to nowhere: the creation, which never follows an existing name, finds it taken.
  if (::lstat(path.c_str(), &link) == 0) {
    return OsResult<Done>::refusal(os_error::kFileExists, {SystemCall::Open, EEXIST});
  }
  std::string directory = directoryOf(path);
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return refusalOf<Done>(errno, SystemCall::Open);
  if (!S_ISDIR(info.st_mode)) {
    return OsResult<Done>::refusal(os_error::kPathNotFound, {SystemCall::Open, ENOTDIR});
  }
  if (!allowed(directory, W_OK | X_OK)) return refusalOf<Done>(errno, SystemCall::Open);
  return OsResult<Done>::success();
}

}  // namespace parmoden::platform
