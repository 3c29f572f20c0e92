// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "child_process.h"

namespace parmoden::platform {
namespace {

// What the child found wrong, as its exit status; 0 when nothing was.
enum Finding {
  kAllAsExpected = 0,
  kStillClosed = 10,
  kNotDevNull = 20,
  kWrongAccessMode = 30,
  kTransferNotRefused = 40,
  kOpenDescriptorChanged = 50,
  kFileTookAStandardNumber = 60,
  kNotTheRootDirectory = 70,
  kCannotHideDevNull = 77,
};

bool sameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// In a child of its own: closes the descriptors of the set (bit k for descriptor k), occupies
// them, and checks each of 0, 1 and 2 and a file opened next.
[[noreturn]] void checkInChild(int closed) {
  struct stat before[3]{};
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if ((closed & (1 << descriptor)) != 0) {
      ::close(descriptor);
    } else {
      ::fstat(descriptor, &before[descriptor]);
    }
  }

  occupyClosedStandardDescriptors();

  struct stat devNull {};
  ::stat("/dev/null", &devNull);
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    struct stat now {};
    if (::fstat(descriptor, &now) != 0) ::_exit(kStillClosed + descriptor);
    if ((closed & (1 << descriptor)) == 0) {
      if (!sameFile(now, before[descriptor])) ::_exit(kOpenDescriptorChanged + descriptor);
      continue;
    }
    if (!S_ISCHR(now.st_mode) || now.st_rdev != devNull.st_rdev) ::_exit(kNotDevNull + descriptor);
    // Opened the other way round, so that it refuses as the closed descriptor did.
    int mode = ::fcntl(descriptor, F_GETFL) & O_ACCMODE;
    if (mode != (descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY)) {
      ::_exit(kWrongAccessMode + descriptor);
    }
    char byte = 'x';
    ssize_t moved =
        descriptor == STDIN_FILENO ? ::read(descriptor, &byte, 1) : ::write(descriptor, &byte, 1);
    if (moved >= 0 || errno != EBADF) ::_exit(kTransferNotRefused + descriptor);
  }
  if (::open("/dev/null", O_RDONLY) <= STDERR_FILENO) ::_exit(kFileTookAStandardNumber);
  ::_exit(kAllAsExpected);
}

// In a child of its own, with an empty directory mounted over /dev: closes all three, occupies
// them and checks that each holds the root directory and refuses reading and writing.
[[noreturn]] void checkWithoutDevNullInChild(const char* emptyDirectory) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
      ::mount(emptyDirectory, "/dev", nullptr, MS_BIND, nullptr) != 0) {
    ::_exit(kCannotHideDevNull);
  }
  for (int descriptor = 0; descriptor <= 2; ++descriptor) ::close(descriptor);

  occupyClosedStandardDescriptors();

  struct stat root {};
  ::stat("/", &root);
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    struct stat now {};
    if (::fstat(descriptor, &now) != 0) ::_exit(kStillClosed + descriptor);
    if (!sameFile(now, root)) ::_exit(kNotTheRootDirectory + descriptor);
    char byte = 'x';
    if (::read(descriptor, &byte, 1) >= 0 || errno != EBADF || ::write(descriptor, &byte, 1) >= 0 ||
        errno != EBADF) {
      ::_exit(kTransferNotRefused + descriptor);
    }
  }
  if (::open("/", O_RDONLY) <= STDERR_FILENO) ::_exit(kFileTookAStandardNumber);
  ::_exit(kAllAsExpected);
}

template <typename Check>
int exitStatusOfChild(Check check) {
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) check();
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(StandardDescriptors, EachClosedOneGetsDevNullTheOtherWayRoundAndOpenOnesStayAsTheyAre) {
  for (int closed = 0; closed < 8; ++closed) {
    EXPECT_EQ(exitStatusOfChild([closed] { checkInChild(closed); }), kAllAsExpected)
        << "closed set " << closed;
  }
}

TEST(StandardDescriptors, WithoutDevNullTheRootDirectoryTakesTheNumber) {
  testing::TemporaryDirectory emptyDev;
  int status = exitStatusOfChild([&] { checkWithoutDevNullInChild(emptyDev.path().c_str()); });
  if (status == kCannotHideDevNull) {
    GTEST_SKIP() << "needs a mount namespace of its own (root) to hide /dev/null";
  }
  EXPECT_EQ(status, kAllAsExpected);
}

}  // namespace
}  // namespace parmoden::platform
