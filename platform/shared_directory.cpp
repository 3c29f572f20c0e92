// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/shared_directory.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/posix_errors.h"

namespace parmoden::platform {
namespace {

// The kernel's own bound; past it the open fails with ELOOP, so the walk stops there too.
constexpr int kMostLinksFollowed = 40;

bool isShared(const struct stat& directory) {
  return (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
}

bool isSameFile(const struct stat& first, const struct stat& second) {
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool ownedByUserOrDirectoryOwner(const struct stat& entry, const struct stat& directory) {
  return entry.st_uid == ::geteuid() || entry.st_uid == directory.st_uid;
}

// Another user may have left it: it is not this user's, or it is a hard link, which anyone may
// make to any file. Only then does its directory need a look.
bool mayBeAnotherUsersDoing(const struct stat& file) {
  return file.st_uid != ::geteuid() || (S_ISREG(file.st_mode) && file.st_nlink > 1);
}

// A directory is left to the open, which refuses it for writing and lets the first read fail.
OpenRule ruleBrokenBy(const struct stat& file, const struct stat& directory, Access access) {
  if (S_ISDIR(file.st_mode)) return OpenRule::None;
  if (access == Access::ReadWrite && !ownedByUserOrDirectoryOwner(file, directory)) {
    return OpenRule::FileOfAnotherUser;
  }
  if (S_ISREG(file.st_mode) && file.st_nlink > 1) return OpenRule::FileWithOtherLinks;
  return OpenRule::None;
}

std::optional<struct stat> sharedDirectoryOf(const std::string& path) {
  struct stat directory {};
  if (::stat(directoryOf(path).c_str(), &directory) != 0 || !isShared(directory)) {
    return std::nullopt;
  }
  return directory;
}

// Not sized by the link's st_size, which some file systems, /proc among them, give as 0.
std::optional<std::string> linkTarget(const std::string& link) {
  std::string target(PATH_MAX, '\0');
  ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(length));
  return target;
}

// Follows a path name by name as the kernel does, lstat(2) by lstat(2), so that each link on the
// way is judged in its own directory. A name that cannot be looked at ends the walk, and the open
// gives its own answer for it.
class PathWalk {
 public:
  OpenRule refusal = OpenRule::None;
  bool stopped = false;
  bool lastNameIsLink = false;
  std::string end;
  std::optional<struct stat> file;

  void walk(const std::string& path, bool asWritten) {
    for (std::size_t from = 0; from < path.size() && !finished();) {
      std::size_t nameEnd = std::min(path.find('/', from), path.size());
      bool last = path.find_first_not_of('/', nameEnd) == std::string::npos;
      if (nameEnd > from) lookAt(path.substr(0, nameEnd), last, asWritten);
      from = nameEnd + 1;
    }
  }

 private:
  bool finished() const { return stopped || refusal != OpenRule::None; }

  void lookAt(const std::string& name, bool last, bool asWritten) {
    struct stat entry {};
    if (::lstat(name.c_str(), &entry) != 0) {
      stopped = !(last && errno == ENOENT);
      if (!stopped) reachEnd(name, std::nullopt);
      return;
    }
    if (last && asWritten) lastNameIsLink = S_ISLNK(entry.st_mode);
    if (S_ISLNK(entry.st_mode)) {
      follow(name, entry);
    } else if (last) {
      reachEnd(name, entry);
    }
  }

  void reachEnd(const std::string& name, const std::optional<struct stat>& found) {
    end = name;
    file = found;
  }

  void follow(const std::string& link, const struct stat& entry) {
    if (--linksLeft_ < 0) {
      stopped = true;
      return;
    }
    if (entry.st_uid != ::geteuid()) {
      std::optional<struct stat> directory = sharedDirectoryOf(link);
      if (directory && entry.st_uid != directory->st_uid) {
        refusal = OpenRule::LinkOfAnotherUser;
        return;
      }
    }
    std::optional<std::string> target = linkTarget(link);
    if (!target || target->empty()) {
      stopped = true;
      return;
    }
    walk(target->front() == '/' ? *target : directoryOf(link) + "/" + *target, false);
  }

  int linksLeft_ = kMostLinksFollowed;
};

}  // namespace

OsOutcome refusalBy(OpenRule rule) {
  return OsResult<Done>::refusal(os_error::kAccessDenied,
                                 SystemCause(SystemCall::Open, EACCES, rule));
}

OsResult<LookedAtPath> lookBeforeOpening(const std::string& path, Access access) {
  PathWalk walk;
  walk.walk(path, true);
  if (walk.refusal != OpenRule::None)
    return OsResult<LookedAtPath>::failureOf(refusalBy(walk.refusal));
  LookedAtPath looked;
  looked.lastNameIsLink = walk.lastNameIsLink;
  if (walk.stopped || walk.end.empty()) return OsResult<LookedAtPath>::success(looked);
  looked.end = walk.end;
  looked.file = walk.file;
  // A missing file may still appear before the open, so its directory is looked at too.
  if (looked.file && !mayBeAnotherUsersDoing(*looked.file)) {
    return OsResult<LookedAtPath>::success(looked);
  }
  looked.sharedDirectory = sharedDirectoryOf(looked.end);
  if (looked.file && looked.sharedDirectory) {
    OpenRule broken = ruleBrokenBy(*looked.file, *looked.sharedDirectory, access);
    if (broken != OpenRule::None) return OsResult<LookedAtPath>::failureOf(refusalBy(broken));
  }
  return OsResult<LookedAtPath>::success(looked);
}

OsOutcome checkOpenedFile(const LookedAtPath& looked, int descriptor, Access access) {
  if (!looked.sharedDirectory) return OsOutcome{};
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0) {
    return outcomeOfErrno(errno, Transfer::Input, SystemCall::Fstat);
  }
  OpenRule broken = ruleBrokenBy(opened, *looked.sharedDirectory, access);
  if (broken != OpenRule::None) return refusalBy(broken);
  // A file that appeared since the look must lie at the name itself, not behind a new link.
  struct stat expected {};
  if (looked.file) {
    expected = *looked.file;
  } else if (::lstat(looked.end.c_str(), &expected) != 0) {
    return refusalBy(OpenRule::FileChanged);
  }
  return isSameFile(expected, opened) ? OsOutcome{} : refusalBy(OpenRule::FileChanged);
}

OsResult<std::string> pathPastLinks(const std::string& path) {
  OsResult<LookedAtPath> looked = lookBeforeOpening(path, Access::ReadWrite);
  if (looked.failed) return OsResult<std::string>::failureOf(looked);
  if (!looked.value.file) {
    return OsResult<std::string>::refusal(notFoundCode(path), {SystemCall::Stat, ENOENT});
  }
  return OsResult<std::string>::success(looked.value.end);
}

}  // namespace parmoden::platform
