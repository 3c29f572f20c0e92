// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Defined in the sanitized tree, whose tests the sanitizers' own memory and calls would mislead.
#if defined(__SANITIZE_ADDRESS__)
#define PARMODEN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARMODEN_SANITIZED 1
#endif
#endif

namespace parmoden::testing {

// A directory of its own for one test, removed with everything in it.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// "shared" in the directory, one that every user may write to, as /tmp is, where each keeps the
// files it made (the sticky bit).
std::filesystem::path sharedDirectoryIn(const TemporaryDirectory& top);

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);
// Everything a descriptor gives until its end.
std::string readAll(int descriptor);

inline constexpr unsigned kDefaultHangGuardSeconds = 120;

// The example's thirteen colours, lines 3 to 15 of PARMODEN.CFG with their CR LF line ends.
inline const std::string kExampleColours =
    "9\r\nE\r\nB\r\nF\r\nE\r\nB\r\nB\r\nF\r\nB\r\nF\r\nB\r\nF\r\nA\r\n";

// A PARMODEN.CFG that names the log and the bulletin, with the example's colours.
inline std::string configNaming(const std::string& logPath, const std::string& bulletinPath) {
  return logPath + "\r\n" + bulletinPath + "\r\n" + kExampleColours;
}

// The configuration most tests run under: toss.log into bulletin.bbs.
inline const std::string kExampleConfig = configNaming("toss.log", "bulletin.bbs");

struct ChildOptions {
  std::filesystem::path directory;
  std::vector<std::string> arguments;
  // RLIMIT_FSIZE in bytes; SIGXFSZ gets its default action, as a shell would leave it.
  std::optional<unsigned long long> fileSizeLimit;
  std::optional<uid_t> userId;  // run as this user and group
  // A child that waits or spins this many seconds is ended by a signal, so a hang fails the test;
  // every child has a bound, and a test that needs longer says so.
  std::optional<unsigned> hangGuardSeconds = kDefaultHangGuardSeconds;
  // A forked child starts as large as this process, and ru_maxrss keeps that figure past the exec.
  // With this set, a small shell starts the program as its own child, so that peakMemoryKib is
  // the program's alone.
  bool peakMemoryOfProgramAlone = false;
  // Closed in the child just before the exec, as a scheduler or a daemon may start a program with
  // standard input, output or error closed.
  std::vector<int> closedDescriptors = {};
};

inline ChildOptions inDirectory(const std::filesystem::path& directory,
                                unsigned hangGuardSeconds = kDefaultHangGuardSeconds) {
  ChildOptions options;
  options.directory = directory;
  options.hangGuardSeconds = hangGuardSeconds;
  return options;
}

struct ChildOutcome {
  int exitStatus = -1;  // -1 when it did not exit normally
  std::string standardOutput;
  std::string standardError;
  int terminatingSignal = 0;  // the signal that ended it, 0 when it exited
  long peakMemoryKib = 0;     // ru_maxrss of the child
};

// Runs a program (by default the built parmoden) in the given directory, without a controlling
// terminal, with standard input from /dev/null.
ChildOutcome runChild(const ChildOptions& options, const std::string& program = PARMODEN_BINARY);

// What a run in a directory of its own appends for this log to an empty bulletin, under
// kExampleConfig; a run that fails throws, naming its exit status and report.
std::string bulletinOf(const std::string& logText);

// Only root ignores the permission bits, so a file a run may not write needs another user; as root
// the program runs as this one, which has no account of its own.
inline constexpr uid_t kUnprivilegedUser = 65534;

// Why the tests cannot run the program as that user in the directory, or nothing when they can.
std::optional<std::string> whyUserCannotRunIn(const std::filesystem::path& directory, uid_t user);

// Starts the built program in the directory in a session of its own, as an event starts it: no
// terminal, /dev/null for standard input, output and error. Returns at once.
pid_t startInBackground(const std::filesystem::path& directory,
                        const std::vector<std::string>& arguments);
// The child's wait status once it has ended.
int waitForEnd(pid_t child);

// The locks other programs take on a file they append to; mail delivery agents take more than one.
enum class OtherLock { Flock, Fcntl, Lockf, OpenFileDescription };

// Takes the lock on the whole file without waiting; false when another holds it.
bool takeLock(int descriptor, OtherLock kind);

// Writes pieces of text into a named pipe from a process of its own, pausing after each, as a
// mail program still writing its log would. A writer still running when this goes away, for
// instance one that no reader ever opened the pipe for, is stopped.
class PipeFeeder {
 public:
  PipeFeeder(const std::filesystem::path& pipe, const std::vector<std::string>& pieces,
             std::chrono::milliseconds pause);
  PipeFeeder(const PipeFeeder&) = delete;
  PipeFeeder& operator=(const PipeFeeder&) = delete;
  ~PipeFeeder();

 private:
  pid_t writer_;
};

}  // namespace parmoden::testing
