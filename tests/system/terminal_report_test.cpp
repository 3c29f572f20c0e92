// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// Runs the built program on a pseudo-terminal, the way a sysop's event script starts it from a
// console, and looks at what reaches the screen.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "child_process.h"

namespace parmoden::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLightGreyOnBlack = "\x1b[0;37;40m";
constexpr std::string_view kClearAndHome = "\x1b[2J\x1b[H";
constexpr std::string_view kResetAttributes = "\x1b[0m";

const std::string kStartLine = "Quillex Started at 21:05:33 on 03-14-96\r\n";
const std::string kStartBulletinLine =
    "@X0EQuillex @X0BStarted at @X0F21:05:33 @X0B on @X0F03-14-96@X0B.\r\n";
const std::string kRowLine = "Netmail\r\n";
const std::string kRowBulletinLine =
    "@X0F    @X0ANetmail                                   @X0F          @X0F          @X0F\r\n";

std::string clearedScreen() {
  return std::string(kLightGreyOnBlack) + std::string(kClearAndHome);
}

struct TerminalOutcome {
  int exitStatus = -1;  // -1 when it did not exit normally
  std::string screen;   // every byte that reached the terminal, unchanged
  std::string standardOutput;
  std::string standardError;
};

// The built program with a pseudo-terminal as its controlling terminal and standard input, and
// standard output and error on pipes of their own, so the three can be told apart.
class TerminalChild {
 public:
  // Standard error goes to a pipe of its own, as an event script that logs it would have it, or
  // stays on the terminal.
  enum class StandardError { Pipe, Terminal };

  explicit TerminalChild(const fs::path& directory,
                         StandardError standardError = StandardError::Pipe) {
    int terminal = -1;
    if (::openpty(&master_, &terminal, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    passBytesUnchanged(terminal);
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      becomeProgram(directory, terminal, out[1],
                    standardError == StandardError::Pipe ? err[1] : -1);
    }
    ::close(terminal);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;
  ~TerminalChild() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);  // a test that stopped early must not wait on a blocked program
    finish();
  }

  pid_t pid() const { return pid_; }

  // Reads the terminal while the program runs, until what reached it ends with the given bytes;
  // false when that took 20 s or the program let go of the terminal first.
  bool screenEndsWith(std::string_view bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::string_view(screen_).ends_with(bytes)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd readable{master_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
        return false;
      }
      char buffer[4096];
      ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) return false;
      screen_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

  // Reads the terminal until the program has let go of it, then waits for the program.
  TerminalOutcome finish() {
    TerminalOutcome outcome;
    outcome.screen = screen_ + readAll(master_);
    outcome.standardOutput = readAll(out_);
    outcome.standardError = readAll(err_);
    for (int descriptor : {master_, out_, err_}) ::close(descriptor);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
    return outcome;
  }

 private:
  // Without output processing the master reads exactly the bytes the program wrote.
  static void passBytesUnchanged(int terminal) {
    termios settings{};
    ::tcgetattr(terminal, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(terminal, TCSANOW, &settings);
  }

  [[noreturn]] static void becomeProgram(const fs::path& directory, int terminal, int out,
                                         int err) {
    if (::login_tty(terminal) != 0) ::_exit(124);
    ::dup2(out, STDOUT_FILENO);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execl(PARMODEN_BINARY, PARMODEN_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string screen_;  // read before the program ended
};

struct ScreenCase {
  const char* name;
  bool withConfig;
  TerminalChild::StandardError standardError;
  std::string screen;
  std::string standardErrorText;
  int exitStatus;
};

class TerminalScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(TerminalScreen, ShowsTheClearingAndAtMostTheReport) {
  TemporaryDirectory dir;
  writeFile(dir / "toss.log", kStartLine);
  if (GetParam().withConfig) writeFile(dir / "PARMODEN.CFG", configNaming("toss.log", "b.bbs"));

  TerminalOutcome outcome = TerminalChild(dir.path(), GetParam().standardError).finish();

  EXPECT_EQ(outcome.screen, GetParam().screen);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(outcome.standardError, GetParam().standardErrorText);
  EXPECT_EQ(outcome.exitStatus, GetParam().exitStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TerminalScreen,
    ::testing::Values(
        // The shell's own colours come back when the run ends.
        ScreenCase{"normalRun", true, TerminalChild::StandardError::Pipe,
                   clearedScreen() + std::string(kResetAttributes), "", 0},
        // The first line end moves the report below the home position of the cursor, the second
        // starts the shell's prompt on a line of its own.
        ScreenCase{"missingConfig", false, TerminalChild::StandardError::Pipe,
                   clearedScreen() + std::string(kLightGreyOnBlack) +
                       "\r\nError 53 at pgm-ctr: 265\r\n" + std::string(kResetAttributes),
                   "Error 53 at pgm-ctr: 265\n", 53},
        // Standard error on the terminal: the report is shown once.
        ScreenCase{"missingConfigStandardErrorOnTheTerminal", false,
                   TerminalChild::StandardError::Terminal,
                   clearedScreen() + std::string(kLightGreyOnBlack) +
                       "\r\nError 53 at pgm-ctr: 265\r\n" + std::string(kResetAttributes),
                   "", 53}),
    [](const auto& test) { return std::string(test.param.name); });

template <typename Condition>
bool waitFor(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The writing end of the log, opened once the program has opened it for reading.
class LogWriter {
 public:
  explicit LogWriter(const fs::path& fifo) {
    waitFor([&] {
      descriptor_ = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return descriptor_ >= 0;
    });
    if (descriptor_ >= 0) ::fcntl(descriptor_, F_SETFL, 0);
  }
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;
  ~LogWriter() { close(); }

  bool isOpen() const { return descriptor_ >= 0; }
  bool write(const std::string& bytes) {
    return ::write(descriptor_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // The program's read then finds the end of the log.
  void close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
  }

 private:
  int descriptor_ = -1;
};

// A program that stopped must fail the test, not kill it with SIGPIPE at the next write.
class BrokenPipeIgnored {
 public:
  BrokenPipeIgnored() : previous_(std::signal(SIGPIPE, SIG_IGN)) {}
  BrokenPipeIgnored(const BrokenPipeIgnored&) = delete;
  BrokenPipeIgnored& operator=(const BrokenPipeIgnored&) = delete;
  ~BrokenPipeIgnored() { std::signal(SIGPIPE, previous_); }

 private:
  void (*previous_)(int);
};

TEST(TerminalRun, CtrlCWhileTheLogIsReadDoesNotStopTheRun) {
  BrokenPipeIgnored brokenPipeIgnored;
  TemporaryDirectory dir;
  ASSERT_EQ(::mkfifo((dir / "toss.fifo").c_str(), 0600), 0);
  writeFile(dir / "PARMODEN.CFG", configNaming("toss.fifo", "b.bbs"));
  TerminalChild child(dir.path());
  LogWriter log(dir / "toss.fifo");
  ASSERT_TRUE(log.isOpen()) << "the program never opened its log";

  ASSERT_TRUE(log.write(kStartLine));
  // Once the first line is in the bulletin the program waits in its next read of the log.
  ASSERT_TRUE(waitFor([&] { return readFile(dir / "b.bbs") == kStartBulletinLine; }));
  ASSERT_EQ(::kill(-child.pid(), SIGINT), 0);
  ASSERT_TRUE(log.write(kRowLine));
  log.close();

  TerminalOutcome outcome = child.finish();
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.screen, clearedScreen() + std::string(kResetAttributes));
  EXPECT_EQ(readFile(dir / "b.bbs"), kStartBulletinLine + kRowBulletinLine);
}

// A run that sat on a cleared screen while it waited for the bulletin looked hung.
TEST(TerminalRun, WaitForTheBulletinsLockIsShownUntilItEnds) {
  TemporaryDirectory dir;
  writeFile(dir / "PARMODEN.CFG", configNaming("toss.log", "b.bbs"));
  writeFile(dir / "toss.log", kStartLine);
  writeFile(dir / "b.bbs", "");
  int holder = ::open((dir / "b.bbs").c_str(), O_RDWR | O_CLOEXEC);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(holder, F_SETLK, &whole), 0);
  const std::string notice = std::string(kLightGreyOnBlack) + "\x1b[H" +
                             "Waiting for another program to let go of the bulletin...";

  TerminalChild child(dir.path());
  EXPECT_TRUE(child.screenEndsWith(clearedScreen() + notice));
  ::close(holder);
  TerminalOutcome outcome = child.finish();

  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.screen,
            clearedScreen() + notice + clearedScreen() + std::string(kResetAttributes));
  EXPECT_EQ(readFile(dir / "b.bbs"), kStartBulletinLine);
}

}  // namespace
}  // namespace parmoden::testing
