// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/posix_file_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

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

// Enough for any entry of the user and group databases a BBS machine has.
constexpr std::size_t kDatabaseEntryLength = 16384;

std::string userName(uid_t user) {
  std::vector<char> buffer(kDatabaseEntryLength);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  return std::to_string(user);
}

std::string groupName(gid_t group) {
  std::vector<char> buffer(kDatabaseEntryLength);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->gr_name;
  return std::to_string(group);
}

// As ls -l shows it.
std::string modeText(mode_t mode) {
  std::string text = S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : S_ISREG(mode) ? "-" : "?";
  constexpr std::string_view kLetters = "rwxrwxrwx";
  for (std::size_t bit = 0; bit < kLetters.size(); ++bit)
    text += (mode & (S_IRUSR >> bit)) != 0 ? kLetters[bit] : '-';
  if ((mode & S_ISVTX) != 0) text.back() = (mode & S_IXOTH) != 0 ? 't' : 'T';
  return text;
}

std::string kindText(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "a directory";
  if (S_ISREG(info.st_mode)) return "a file";
  return "a special file";
}

std::string currentDirectoryPath() {
  char path[PATH_MAX];
  return ::getcwd(path, sizeof path) ? std::string(path) : std::string(".");
}

// A relative name is shown from the root, so that the sysop knows which directory it is.
std::string shownPath(const std::string& path) {
  std::filesystem::path shown = path;
  if (!path.starts_with('/')) shown = std::filesystem::path(currentDirectoryPath()) / path;
  std::string normal = shown.lexically_normal().string();
  if (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
  return normal;
}

// Each piece appended in turn: g++ 12 at -O3 takes a chain of + that starts with a literal for an
// overlapping copy (-Wrestrict).
std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

std::string ownerText(const struct stat& info) {
  return joined(
      {userName(info.st_uid), ":", groupName(info.st_gid), " with mode ", modeText(info.st_mode)});
}

std::string entryText(const std::string& path, const struct stat& info) {
  return joined({"\"", shownPath(path), "\" is ", kindText(info), " of ", ownerText(info)});
}

std::string runUserText() {
  return joined({"parmoden runs as ", userName(::geteuid()), " (uid ", std::to_string(::geteuid()),
                 ", group ", groupName(::getegid()), ")"});
}

std::string holderText(const std::string& path, const struct stat& info, std::string_view need) {
  return joined({entryText(path, info), ", and ", runUserText(), ", who ", need});
}

constexpr std::string_view kMayNotSearch = "may not look up names in it";
constexpr std::string_view kMayNotChangeNames = "may not create or remove names in it";

// The directories a lookup of the path passes through, the first first.
std::vector<std::string> directoriesOnTheWay(const std::string& path) {
  std::vector<std::string> directories = {path.starts_with('/') ? "/" : "."};
  for (std::size_t at = 1; at < path.size(); ++at) {
    if (path[at] == '/' && path[at - 1] != '/') directories.push_back(path.substr(0, at));
  }
  return directories;
}

// The first directory on the way that the user may not look names up in.
std::string unsearchableDirectoryOf(const std::string& path) {
  for (const std::string& directory : directoriesOnTheWay(path)) {
    struct stat info {};
    if (!allowed(directory, X_OK) && errno == EACCES && ::stat(directory.c_str(), &info) == 0)
      return holderText(directory, info, kMayNotSearch);
  }
  return {};
}

bool isMemberOf(gid_t group) {
  if (group == ::getegid()) return true;
  int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  count = ::getgroups(count, groups.data());
  return count > 0 && std::find(groups.begin(), groups.begin() + count, group) != groups.end();
}

bool isRoot() {
  return ::geteuid() == 0;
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
  return currentDirectoryPath();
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

template <typename T>
OsResult<T> PosixFileProbe::refusedBy(const OsResult<T>& refusal, std::string holder) {
  lastHolder_ = std::move(holder);
  return refusal;
}

std::string PosixFileProbe::lastRefusalHolder() {
  return std::exchange(lastHolder_, {});
}

OsResult<DeviceKind> PosixFileProbe::probeExisting(const std::string& path, Access access) {
  OsResult<LookedAtPath> looked = lookBeforeOpening(path, access);
  if (looked.failed) return OsResult<DeviceKind>::failureOf(looked);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT)
      return OsResult<DeviceKind>::refusal(notFoundCode(path), {SystemCall::Open, ENOENT});
    if (errno == EACCES)
      return refusedBy(refusalOf<DeviceKind>(EACCES, SystemCall::Open),
                       unsearchableDirectoryOf(path));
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
  if (!allowed(path, writing ? R_OK | W_OK : R_OK)) {
    const int error = errno;
    OsResult<DeviceKind> refused = refusalOf<DeviceKind>(error, SystemCall::Open);
    if (error != EACCES) return refused;
    std::string need = !allowed(path, R_OK) ? "may not read it" : "may not write it";
    return refusedBy(refused, holderText(path, info, need));
  }
  return OsResult<DeviceKind>::success(deviceKindOf(info));
}

// Creating or removing a name, or renaming over one, takes the right to write the directory and
// to look names up in it.
OsResult<Done> PosixFileProbe::probeNamesIn(const std::string& directory, SystemCall call) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) {
    if (errno == EACCES)
      return refusedBy(refusalOf<Done>(EACCES, call), unsearchableDirectoryOf(directory));
    return refusalOf<Done>(errno, call);
  }
  if (!S_ISDIR(info.st_mode))
    return OsResult<Done>::refusal(os_error::kPathNotFound, {call, ENOTDIR});
  if (!allowed(directory, W_OK | X_OK)) {
    const int error = errno;
    OsResult<Done> refused = refusalOf<Done>(error, call);
    if (error != EACCES) return refused;
    return refusedBy(refused, holderText(directory, info, kMayNotChangeNames));
  }
  return OsResult<Done>::success();
}

// In a directory with the sticky bit, only root, the name's owner and the directory's owner may
// take a name away, as rename(2) and unlink(2) judge.
OsResult<Done> PosixFileProbe::probeStickyEntry(const std::string& path, const struct stat& entry,
                                                SystemCall call) {
  struct stat directory {};
  if (::stat(directoryOf(path).c_str(), &directory) != 0 || (directory.st_mode & S_ISVTX) == 0 ||
      isRoot() || entry.st_uid == ::geteuid() || directory.st_uid == ::geteuid())
    return OsResult<Done>::success();
  return refusedBy(refusalOf<Done>(EPERM, call),
                   joined({entryText(path, entry), ", in ", entryText(directoryOf(path), directory),
                           ", and ", runUserText(),
                           ", who may replace or remove a name in a directory with the sticky bit "
                           "only as the owner of the name or of the directory"}));
}

OsResult<Done> PosixFileProbe::probeCreate(const std::string& path) {
  struct stat link {};
  // A link to nowhere: the creation, which never follows an existing name, finds it taken.
  if (::lstat(path.c_str(), &link) == 0) {
    return OsResult<Done>::refusal(os_error::kFileExists, {SystemCall::Open, EEXIST});
  }
  return probeNamesIn(directoryOf(path), SystemCall::Open);
}

// fchown(2) gives a file another owner only for root, and another group only for an owner who
// belongs to it; fchmod(2) then always serves the owner.
OsResult<Done> PosixFileProbe::probeCreateLike(const std::string& path, const std::string& model) {
  OsResult<Done> created = probeCreate(path);
  if (created.failed) return created;
  struct stat info {};
  if (::stat(model.c_str(), &info) != 0) return refusalOf<Done>(errno, SystemCall::Fstat);
  if (isRoot()) return created;
  if (info.st_uid != ::geteuid())
    return refusedBy(refusalOf<Done>(EPERM, SystemCall::Fchown),
                     holderText(model, info,
                                "may give the new file beside it that owner only as root: run "
                                "parmoden as that owner"));
  if (!isMemberOf(info.st_gid))
    return refusedBy(refusalOf<Done>(EPERM, SystemCall::Fchown),
                     holderText(model, info,
                                "may give the new file beside it that group only as a member of "
                                "it"));
  return created;
}

OsResult<Done> PosixFileProbe::probeReplace(const std::string& path) {
  OsResult<Done> names = probeNamesIn(directoryOf(path), SystemCall::Rename);
  if (names.failed) return names;
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) return OsResult<Done>::success();
  if (S_ISDIR(entry.st_mode)) return refusalOf<Done>(EISDIR, SystemCall::Rename);
  return probeStickyEntry(path, entry, SystemCall::Rename);
}

OsResult<Done> PosixFileProbe::probeRemove(const std::string& path) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) {
    if (errno == ENOENT)
      return OsResult<Done>::refusal(notFoundCode(path), {SystemCall::Unlink, ENOENT});
    if (errno == EACCES)
      return refusedBy(refusalOf<Done>(EACCES, SystemCall::Unlink), unsearchableDirectoryOf(path));
    return refusalOf<Done>(errno, SystemCall::Unlink);
  }
  if (S_ISDIR(entry.st_mode)) return refusalOf<Done>(EISDIR, SystemCall::Unlink);
  OsResult<Done> names = probeNamesIn(directoryOf(path), SystemCall::Unlink);
  if (names.failed) return names;
  return probeStickyEntry(path, entry, SystemCall::Unlink);
}

OsResult<std::string> PosixFileProbe::pathPastLinks(const std::string& path) {
  return platform::pathPastLinks(path);
}

}  // namespace parmoden::platform
