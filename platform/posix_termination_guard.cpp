// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/posix_termination_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>

namespace parmoden::platform {
namespace {

// Everything a process may be ended by that it can catch. SIGINT stays ignored, as it is for
// every run.
constexpr std::array kEndingSignals = {SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,
                                       SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF};

constexpr std::size_t kMostOldBytes = 4096;
constexpr std::size_t kLongestJournalPath = 4096;

// Fixed room filled before the handler may run: a handler must not allocate.
struct ArmedPutBack {
  int file = -1;
  off_t oldSize = 0;
  off_t appendStart = 0;
  std::array<char, kMostOldBytes> oldBytes{};
  std::size_t oldByteCount = 0;
  std::array<char, kLongestJournalPath + 1> journalPath{};
};

ArmedPutBack armed;
volatile std::sig_atomic_t isArmed = 0;

void putBackThenEnd(int signal) {
  if (isArmed) {
    isArmed = 0;
    // Nothing is reported from here: whatever fails, the journal stays for the next run. The old
    // bytes go back where they stood, so writing at the end is switched off first.
    bool putBack =
        ::fcntl(armed.file, F_SETFL, 0) == 0 && ::ftruncate(armed.file, armed.oldSize) == 0 &&
        ::pwrite(armed.file, armed.oldBytes.data(), armed.oldByteCount, armed.appendStart) ==
            static_cast<ssize_t>(armed.oldByteCount) &&
        ::fsync(armed.file) == 0;
    if (putBack) ::unlink(armed.journalPath.data());
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void handleEndingSignals() {
  struct sigaction action {};
  action.sa_handler = putBackThenEnd;
  sigfillset(&action.sa_mask);
  for (int signal : kEndingSignals) {
    struct sigaction previous {};
    // A signal the caller chose to ignore stays ignored.
    if (::sigaction(signal, &action, &previous) == 0 && previous.sa_handler == SIG_IGN)
      ::sigaction(signal, &previous, nullptr);
  }
}

}  // namespace

void PosixTerminationGuard::putBackOnTermination(const PutBack& putBack) {
  isArmed = 0;
  if (putBack.oldBytes.size() > kMostOldBytes || putBack.journalPath.size() > kLongestJournalPath)
    return;
  armed.file = putBack.file;
  armed.oldSize = static_cast<off_t>(putBack.oldSize);
  armed.appendStart = static_cast<off_t>(putBack.appendStart);
  std::copy(putBack.oldBytes.begin(), putBack.oldBytes.end(), armed.oldBytes.begin());
  armed.oldByteCount = putBack.oldBytes.size();
  std::fill(armed.journalPath.begin(), armed.journalPath.end(), '\0');
  std::copy(putBack.journalPath.begin(), putBack.journalPath.end(), armed.journalPath.begin());
  handleEndingSignals();
  isArmed = 1;
}

void PosixTerminationGuard::cancelPutBackOnTermination() {
  isArmed = 0;
}

}  // namespace parmoden::platform
