// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>

#include "platform/retry_interrupted.h"

namespace parmoden::platform {
namespace {

constexpr std::size_t kStandardCount = 3;

int openRetrying(const char* path, int flags) {
  return retryInterrupted([&] { return ::open(path, flags | O_NOCTTY); });
}

// Something that holds the number and takes no bytes: a read or a write there fails (EBADF).
// Without /dev/null (a bare chroot), a path descriptor of the root directory, which needs no
// permission and refuses reading and writing alike. No O_CLOEXEC: these are the standard
// descriptors, as a child would expect them.
void occupy(int descriptor) {
  int opened = openRetrying("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
  if (opened < 0) opened = openRetrying("/", O_PATH | O_DIRECTORY);
  // Only when no descriptor can be made at all (no free number, the system's table full): the
  // run's own opens are then refused as well.
  if (opened < 0) return;
  // The lower numbers are open by now, so the open gave this one, unless one of them could not be
  // occupied.
  if (opened != descriptor) {
    ::dup2(opened, descriptor);
    ::close(opened);
  }
}

}  // namespace

void occupyClosedStandardDescriptors() {
  // One call for the three, so a run pays one call: a closed descriptor answers POLLNVAL, and a
  // timeout of 0 never waits.
  std::array<pollfd, kStandardCount> standard{};
  int descriptor = STDIN_FILENO;
  for (pollfd& entry : standard) entry.fd = descriptor++;
  int polled = retryInterrupted([&] { return ::poll(standard.data(), standard.size(), 0); });
  for (const pollfd& entry : standard) {
    // Only a limit of fewer than three open files, or no memory, refuses the poll: then each is
    // asked alone.
    bool closed = polled >= 0 ? (entry.revents & POLLNVAL) != 0
                              : ::fcntl(entry.fd, F_GETFD) < 0 && errno == EBADF;
    if (closed) occupy(entry.fd);
  }
}

}  // namespace parmoden::platform
