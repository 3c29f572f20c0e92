// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

namespace parmoden::testing {
namespace {

// The shell starts a background subshell, hands its process id out on descriptor 3 and ends, so
// that the subshell, forked from the small shell, becomes this process's child. The subshell
// waits on descriptor 4 until the shell is gone and only then becomes the program: a program that
// ended first would be reaped by the shell, and its figures lost.
constexpr const char* kShell = "/bin/sh";
// With sh -c, the first argument behind the script is $0 and the others are $@, so the program and
// its arguments need no quoting. The subshell closes descriptor 3 at once; otherwise the reader of
// the process id would wait for an end of file while the subshell waits for its release. The exec
// keeps the process id that $! gave out.
constexpr const char* kStartInBackground =
    "{ exec 3>&-; read -r _ <&4; exec \"$0\" \"$@\" 4<&-; } & echo $! >&3";
// The numbers 3 and 4 also stand in the script above, so they can be changed only together with
// it.
constexpr int kProgramIdDescriptor = 3;
constexpr int kReleaseDescriptor = 4;

struct StartPipes {
  int programId;  // written by the shell
  int release;    // closed by this process once the shell is gone
};

// Runs in the forked child and ends in the exec or in _exit(), whose status tells where it failed:
// 126 for the directory, 125 for the change of user, 127 for the exec. _exit() skips static
// destructors, so the child does not delete the copied programs that the parent still uses.
[[noreturn]] void becomeChild(const ChildOptions& options, const std::string& program, int out,
                              int err, StartPipes start) {
  ::setsid();  // no controlling terminal, so the run takes the no-terminal paths
  int input = ::open("/dev/null", O_RDONLY);
  ::dup2(input, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  if (::chdir(options.directory.c_str()) != 0) ::_exit(126);
  // A write beyond the limit raises SIGXFSZ. Its default action ends the program, even if the
  // tests were started with the signal ignored.
  if (options.fileSizeLimit) {
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The alarm counts real time for this process alone, while the limit on processor time is passed
  // on to a forked child as well.
  if (options.hangGuardSeconds) {
    ::alarm(*options.hangGuardSeconds);  // survives the exec, but not a fork
    rlimit cpu{*options.hangGuardSeconds, *options.hangGuardSeconds};
    ::setrlimit(RLIMIT_CPU, &cpu);
  }
  if (options.userId) {
    // The groups go first, because after setuid() the process no longer has the right to change
    // them. The group id gets the same number as the user id.
    if (::setgroups(0, nullptr) != 0 || ::setgid(*options.userId) != 0 ||
        ::setuid(*options.userId) != 0) {
      ::_exit(125);
    }
  }
  std::vector<char*> argv;
  if (options.peakMemoryOfProgramAlone) {
    ::dup2(start.programId, kProgramIdDescriptor);
    // dup2() does nothing when both numbers are equal, and closing then would lose the descriptor
    // itself.
    if (start.programId != kProgramIdDescriptor) ::close(start.programId);
    ::dup2(start.release, kReleaseDescriptor);
    if (start.release != kReleaseDescriptor) ::close(start.release);
    argv = {const_cast<char*>(kShell), const_cast<char*>("-c"),
            const_cast<char*>(kStartInBackground)};
  }
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : options.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // Left to the end, since the steps above would otherwise fill the closed numbers again.
  for (int descriptor : options.closedDescriptors) ::close(descriptor);
  ::execv(argv.front(), argv.data());
  ::_exit(127);
}

// Waits for the shell that started the program and gives the program's process id.
pid_t programStartedBy(pid_t shell, int programId) {
  // Reads to the end of file, so the caller must have closed its own copy of the write end before.
  std::string id = readAll(programId);
  ::close(programId);
  while (::waitpid(shell, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (id.empty()) throw std::runtime_error("the shell did not start the program");
  // stol() stops at the line feed that echo adds: "4711\n" gives 4711.
  return static_cast<pid_t>(std::stol(id));
}

// A checkout that only its owner can enter (a clone under root's home, or in a mktemp directory)
// hides the built program from a test's other user, so that user runs a copy in a place every user
// can reach.
class ReachableCopies {
 public:
  // Not copyable, as the destructor removes the directory that a copy would still point to.
  ReachableCopies(const ReachableCopies&) = delete;
  ReachableCopies& operator=(const ReachableCopies&) = delete;
  ~ReachableCopies() {
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }

  static ReachableCopies& instance() {
    static ReachableCopies copies;
    return copies;
  }

  // Copies a program on the first call and gives the same copy to later calls with that path.
  std::string copyOf(const std::string& program) {
    auto found = copies_.find(program);
    if (found != copies_.end()) return found->second;
    namespace fs = std::filesystem;
    // mkdtemp() writes the final name into the pattern and makes the directory with mode 0700, so
    // other users have to be let in afterwards.
    if (directory_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "parmoden-bin-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      directory_ = pattern;
      fs::permissions(directory_, fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    }
    // The number keeps apart programs with the same file name from different directories: a first
    // copy of parmoden is called 0-parmoden.
    fs::path copy =
        directory_ / (std::to_string(copies_.size()) + "-" + fs::path(program).filename().string());
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return copies_.emplace(program, copy.string()).first->second;
  }

 private:
  ReachableCopies() = default;

  std::filesystem::path directory_;
  std::map<std::string, std::string> copies_;
};

}  // namespace

// Reads until the end of file or an error, and leaves the descriptor open. On a pipe the end comes
// only when every copy of the write end is closed.
std::string readAll(int descriptor) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;  // a terminal whose last user is gone reads as EIO
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "parmoden-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// Gives the owner all rights on the top directory back first, in case a test took them away, as
// its contents could not be removed otherwise.
TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// The rights are set in a step of their own, as the umask would cut those given at creation. Mode
// 1777 lets everyone create files, while the sticky bit keeps ordinary users from removing each
// other's.
std::filesystem::path sharedDirectoryIn(const TemporaryDirectory& top) {
  const std::filesystem::path shared = top / "shared";
  std::filesystem::create_directory(shared);
  std::filesystem::permissions(shared,
                               std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  return shared;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that is not there gives an empty string, the same as an empty file.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

ChildOutcome runChild(const ChildOptions& options, const std::string& givenProgram) {
  const std::string program =
      options.userId ? ReachableCopies::instance().copyOf(givenProgram) : givenProgram;
  int out[2];
  int err[2];
  int programId[2] = {-1, -1};
  int release[2] = {-1, -1};
  if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
  if (options.peakMemoryOfProgramAlone) {
    // The program outlives the shell that starts it and must then be this process's to wait for.
    if (::pipe(programId) != 0 || ::pipe(release) != 0 || ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
      throw std::runtime_error("cannot start the program from a shell");
    }
  }
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(out[0]);
    ::close(err[0]);
    if (options.peakMemoryOfProgramAlone) {
      ::close(programId[0]);
      ::close(release[1]);
    }
    becomeChild(options, program, out[1], err[1], StartPipes{programId[1], release[0]});
  }
  ::close(out[1]);
  ::close(err[1]);
  // These ends must be closed before programStartedBy() reads, or the parent's own write end would
  // keep the end of file away. The release follows once the shell has been reaped and the program
  // has become this process's child.
  if (options.peakMemoryOfProgramAlone) {
    ::close(programId[1]);
    ::close(release[0]);
    child = programStartedBy(child, programId[0]);
    ::close(release[1]);
  }
  ChildOutcome outcome;
  // The child writes little to standard output, so reading it to its end before standard error
  // cannot leave the child blocked.
  outcome.standardOutput = readAll(out[0]);
  outcome.standardError = readAll(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  rusage usage{};
  for (;;) {
    if (::wait4(child, &status, 0, &usage) >= 0) break;
    if (errno != EINTR) throw std::runtime_error("the program was reaped by another process");
  }
  if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.terminatingSignal = WTERMSIG(status);
  outcome.peakMemoryKib = usage.ru_maxrss;
  return outcome;
}

std::string bulletinOf(const std::string& logText) {
  TemporaryDirectory dir;
  writeFile(dir / "PARMODEN.CFG", kExampleConfig);
  writeFile(dir / "toss.log", logText);
  ChildOutcome run = runChild(inDirectory(dir.path()));
  if (run.exitStatus != 0) {
    throw std::runtime_error("a run alone ended with " + std::to_string(run.exitStatus) + ": " +
                             run.standardError);
  }
  return readFile(dir / "bulletin.bbs");
}

// Runs /usr/bin/test -r as that user, through the same steps as the tests' other children. No
// value means that the user can read PARMODEN.CFG there.
std::optional<std::string> whyUserCannotRunIn(const std::filesystem::path& directory, uid_t user) {
  ChildOptions probe = inDirectory(directory);
  probe.userId = user;
  probe.arguments = {"-r", "PARMODEN.CFG"};
  switch (runChild(probe, "/usr/bin/test").exitStatus) {
    case 0:
      return std::nullopt;
    case 125:
      return "this system does not let the tests switch to user " + std::to_string(user);
    case 126:
      return "user " + std::to_string(user) + " cannot enter " + directory.string();
    default:
      return "user " + std::to_string(user) + " cannot read the files in " + directory.string();
  }
}

// Returns without waiting for the program, so the caller has to collect it, with waitForEnd() for
// instance. What the program prints goes to /dev/null.
pid_t startInBackground(const std::filesystem::path& directory,
                        const std::vector<std::string>& arguments) {
  std::vector<char*> argv = {const_cast<char*>("parmoden")};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, 0);
    ::dup2(nothing, 1);
    ::dup2(nothing, 2);
    ::setsid();
    if (::chdir(directory.c_str()) == 0) ::execv(PARMODEN_BINARY, argv.data());
    ::_exit(127);
  }
  return child;
}

// Gives the raw wait status, to be taken apart with WIFEXITED() and the like, not an exit status.
int waitForEnd(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

bool takeLock(int descriptor, OtherLock kind) {
  // The braces zero the other fields: a length of 0 reaches to the end of the file however far it
  // grows, and F_OFD_SETLK requires a process id of 0.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  switch (kind) {
    case OtherLock::Flock:
      return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    case OtherLock::Fcntl:
      return ::fcntl(descriptor, F_SETLK, &whole) == 0;
    case OtherLock::Lockf:
      return ::lockf(descriptor, F_TLOCK, 0) == 0;
    case OtherLock::OpenFileDescription:
      return ::fcntl(descriptor, F_OFD_SETLK, &whole) == 0;
  }
  return false;
}

// Returns in the parent while a forked child writes, so the test can go on to start the reader.
// The pause follows the last piece too, which keeps the pipe open that much longer.
PipeFeeder::PipeFeeder(const std::filesystem::path& pipe, const std::vector<std::string>& pieces,
                       std::chrono::milliseconds pause) {
  writer_ = ::fork();
  if (writer_ < 0) throw std::runtime_error("fork failed");
  if (writer_ != 0) return;
  // Opening for writing waits until the reader opens the other end.
  int descriptor = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) ::_exit(1);
  for (const std::string& piece : pieces) {
    std::string_view rest = piece;
    // write() may take only a part of a piece, so the rest is offered again until nothing is left.
    while (!rest.empty()) {
      ssize_t put = ::write(descriptor, rest.data(), rest.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) ::_exit(1);
      rest.remove_prefix(static_cast<std::size_t>(put));
    }
    std::this_thread::sleep_for(pause);
  }
  ::close(descriptor);
  ::_exit(0);
}

// The writer may still wait for a reader that never came, so it is killed first. If it has already
// ended, its process id stays reserved until waitpid(), so the signal cannot hit another process.
PipeFeeder::~PipeFeeder() {
  ::kill(writer_, SIGKILL);
  while (::waitpid(writer_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace parmoden::testing
