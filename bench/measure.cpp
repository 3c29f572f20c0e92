// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// Runs one program with its arguments in the current directory, in a session of its own (so it has
// no controlling terminal) with standard input and output on /dev/null, and prints its wall, user
// and system seconds, its peak resident memory in KiB and its exit status. Linked statically and
// kept small, because Linux counts the memory of the forking process in the child's peak; the
// address space is not randomised, since that alone moves the peak by tens of KiB from one run to
// the next.

#include <fcntl.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double now() {
  timespec time{};
  clock_gettime(CLOCK_MONOTONIC, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

[[noreturn]] void startChild(char** command) {
  int nothing = ::open("/dev/null", O_RDWR);
  if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 || ::dup2(nothing, STDOUT_FILENO) < 0 ||
      ::setsid() < 0) {
    _exit(126);
  }
  ::close(nothing);
  ::personality(ADDR_NO_RANDOMIZE);
  ::execv(command[0], command);
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: parmoden_measure PROGRAM [ARGUMENT]...\n", stderr);
    return 2;
  }
  double start = now();
  pid_t child = ::fork();
  if (child < 0) return 2;
  if (child == 0) startChild(argv + 1);
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return 2;
  double wall = now() - start;
  int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %.6f %.6f %ld %d\n", wall, seconds(usage.ru_utime), seconds(usage.ru_stime),
              usage.ru_maxrss, exitStatus);
  return 0;
}
