// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// Other programs that use the bulletin while a run appends to it: one that appends a line of its
// own, a rotation that copies and empties the bulletin or puts a new file in its place, and
// programs that lock it in the ways mail delivery agents do.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "child_process.h"

namespace parmoden::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kFirstLines = "Quillex Started at 21:05:33 on 03-14-96\r\n" +
                                std::string(65, '*') + "\r\nToss/Scan Summary:\r\n";
const std::string kLaterLines =
    "Conference                                Imported  Exported  Dupes\r\n"
    "Netmail                                   3         1         0\r\n"
    "Quillex Ended at 21:19:02 on 03-14-96\r\n";
const std::string kOldBulletin = "OLD\r\n";
constexpr unsigned kGuardSeconds = 60;

bool writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(descriptor, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// As a shell's >> does.
bool appendTo(const fs::path& path, std::string_view bytes) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  bool written = descriptor >= 0 && writeAll(descriptor, bytes);
  if (descriptor >= 0) ::close(descriptor);
  return written;
}

bool waitUntilFileHolds(const fs::path& path, const std::string& bytes) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (readFile(path) != bytes) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Another program on the sysop's machine, in a process of its own beside the run. Its steps give
// its exit status and may tell this process once that they are ready. A program still running
// when this goes away is stopped; one that hangs ends by an alarm.
class OtherProgram {
 public:
  using Steps = std::function<int(const std::function<void()>& tellReady)>;

  explicit OtherProgram(const Steps& steps) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::close(ends[0]);
      ::alarm(kGuardSeconds);
      int status = 3;
      try {
        status = steps([&] { writeAll(ends[1], "r"); });
      } catch (...) {
      }
      ::_exit(status);
    }
    ::close(ends[1]);
    ready_ = ends[0];
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  ~OtherProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      finish();
    }
    ::close(ready_);
  }

  // False when the program ended without telling.
  bool waitUntilReady() {
    char byte = 0;
    ssize_t got = -1;
    while ((got = ::read(ready_, &byte, 1)) < 0 && errno == EINTR) {
    }
    return got == 1;
  }

  // The exit status, -1 when a signal ended it.
  int finish() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int ready_ = -1;
};

// The log comes through a named pipe, so that another program can act between two of its lines.
void prepareWithLogPipe(const TemporaryDirectory& dir,
                        const std::optional<std::string>& oldBulletin) {
  writeFile(dir / "PARMODEN.CFG", kExampleConfig);
  if (::mkfifo((dir / "toss.log").c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  if (oldBulletin) writeFile(dir / "bulletin.bbs", *oldBulletin);
}

// Feeds the first lines, waits until the run has appended them, lets the program in between act,
// then feeds the later lines.
int feedLogAround(const fs::path& dir, const std::string& bulletinAfterFirstLines,
                  const std::function<bool()>& inBetween) {
  int log = ::open((dir / "toss.log").c_str(), O_WRONLY | O_CLOEXEC);
  if (log < 0 || !writeAll(log, kFirstLines)) return 1;
  if (!waitUntilFileHolds(dir / "bulletin.bbs", bulletinAfterFirstLines)) return 2;
  if (!inBetween()) return 4;
  return writeAll(log, kLaterLines) ? 0 : 1;
}

struct OutsideLineCase {
  const char* name;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const OutsideLineCase& c, std::ostream* os) { *os << c.name; }
  std::optional<std::string> oldBulletin;
  std::string oldTextKept;
};

class LineAppendedDuringARun : public ::testing::TestWithParam<OutsideLineCase> {};

TEST_P(LineAppendedDuringARun, StandsBetweenTwoOfTheRunsLines) {
  const std::string first = bulletinOf(kFirstLines);
  const std::string later = bulletinOf(kLaterLines);
  ASSERT_EQ(bulletinOf(kFirstLines + kLaterLines), first + later);
  TemporaryDirectory dir;
  prepareWithLogPipe(dir, GetParam().oldBulletin);
  const fs::path bulletin = dir / "bulletin.bbs";
  OtherProgram mailer([&](const auto&) {
    return feedLogAround(dir.path(), GetParam().oldTextKept + first,
                         [&] { return appendTo(bulletin, "SYSOP NOTE\n"); });
  });

  ChildOutcome run = runChild(inDirectory(dir.path(), kGuardSeconds));

  EXPECT_EQ(mailer.finish(), 0);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(readFile(bulletin), GetParam().oldTextKept + first + "SYSOP NOTE\n" + later);
}

INSTANTIATE_TEST_SUITE_P(
    OldBulletins, LineAppendedDuringARun,
    ::testing::Values(OutsideLineCase{"missing", std::nullopt, ""},
                      OutsideLineCase{"noCtrlZ", kOldBulletin, kOldBulletin},
                      OutsideLineCase{"ctrlZAtTheEnd", kOldBulletin + "\x1a", kOldBulletin},
                      OutsideLineCase{"oldBytesBehindTheCtrlZ", kOldBulletin + "\x1aold tail",
                                      kOldBulletin}),
    [](const auto& test) { return std::string(test.param.name); });

// logrotate's copytruncate: the copy keeps the lines so far, the emptied bulletin gets the rest,
// with no gap of NUL bytes where the old ones were.
TEST(OtherPrograms, CopyTruncateDuringARunLeavesTheLaterLinesAtTheStartOfTheEmptiedBulletin) {
  const std::string first = bulletinOf(kFirstLines);
  TemporaryDirectory dir;
  prepareWithLogPipe(dir, kOldBulletin);
  const fs::path bulletin = dir / "bulletin.bbs";
  OtherProgram rotation([&](const auto&) {
    return feedLogAround(dir.path(), kOldBulletin + first, [&] {
      writeFile(dir / "bulletin.bbs.1", readFile(bulletin));
      return ::truncate(bulletin.c_str(), 0) == 0;
    });
  });

  ChildOutcome run = runChild(inDirectory(dir.path(), kGuardSeconds));

  EXPECT_EQ(rotation.finish(), 0);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "bulletin.bbs.1"), kOldBulletin + first);
  EXPECT_EQ(readFile(bulletin), bulletinOf(kLaterLines));
}

struct HolderCase {
  const char* name;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.name; }
  OtherLock kind;
};

class BulletinLockedByAnotherProgram : public ::testing::TestWithParam<HolderCase> {};

TEST_P(BulletinLockedByAnotherProgram, KeepsTheRunWaitingUntilItLetsGo) {
  TemporaryDirectory dir;
  writeFile(dir / "PARMODEN.CFG", kExampleConfig);
  writeFile(dir / "toss.log", kFirstLines);
  writeFile(dir / "bulletin.bbs", kOldBulletin);
  OtherProgram holder([&](const auto& tellReady) {
    int bulletin = ::open((dir / "bulletin.bbs").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (bulletin < 0 || !takeLock(bulletin, GetParam().kind)) return 1;
    writeAll(bulletin, "HOLDER IN\r\n");
    tellReady();
    std::this_thread::sleep_for(1s);
    return writeAll(bulletin, "HOLDER OUT\r\n") ? 0 : 1;
  });
  ASSERT_TRUE(holder.waitUntilReady());

  ChildOutcome run = runChild(inDirectory(dir.path(), kGuardSeconds));

  EXPECT_EQ(holder.finish(), 0);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"),
            kOldBulletin + "HOLDER IN\r\nHOLDER OUT\r\n" + bulletinOf(kFirstLines));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BulletinLockedByAnotherProgram,
    ::testing::Values(HolderCase{"flock", OtherLock::Flock}, HolderCase{"fcntl", OtherLock::Fcntl},
                      HolderCase{"lockf", OtherLock::Lockf},
                      HolderCase{"openFileDescription", OtherLock::OpenFileDescription}),
    [](const auto& test) { return std::string(test.param.name); });

// Blocks until a program opens the file.
class OpenWatch {
 public:
  explicit OpenWatch(const fs::path& path) : watch_(::inotify_init1(IN_CLOEXEC)) {
    if (watch_ < 0 || ::inotify_add_watch(watch_, path.c_str(), IN_OPEN) < 0) {
      throw std::runtime_error("inotify failed");
    }
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  ~OpenWatch() { ::close(watch_); }

  bool waitForOpen() {
    alignas(inotify_event) char events[sizeof(inotify_event) + NAME_MAX + 1];
    ssize_t got = -1;
    while ((got = ::read(watch_, events, sizeof events)) < 0 && errno == EINTR) {
    }
    return got > 0;
  }

 private:
  int watch_;
};

struct RotationCase {
  const char* name;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }
  bool movesAside;  // renames the bulletin, as logrotate's create does; or removes it
  std::optional<std::string> newFile;  // then put under the bulletin's name
  fs::perms newFileMode;
  bool asUnprivilegedUser;
  std::string report;  // "" for a normal run
};

class BulletinRotatedWhileTheRunWaits : public ::testing::TestWithParam<RotationCase> {};

// The rotation holds the bulletin's lock from before the run opens it until it has put the new file
// in its place, so the run always waits and then finds another file under the name.
TEST_P(BulletinRotatedWhileTheRunWaits, RunAppendsToTheFileNowUnderTheName) {
  const RotationCase& rotation = GetParam();
  TemporaryDirectory dir;
  writeFile(dir / "PARMODEN.CFG", kExampleConfig);
  writeFile(dir / "toss.log", kFirstLines);
  const fs::path bulletin = dir / "bulletin.bbs";
  writeFile(bulletin, kOldBulletin);
  ChildOptions options = inDirectory(dir.path(), kGuardSeconds);
  if (rotation.asUnprivilegedUser && ::geteuid() == 0) {
    fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    ASSERT_EQ(::chown(bulletin.c_str(), kUnprivilegedUser, kUnprivilegedUser), 0);
    if (auto reason = whyUserCannotRunIn(dir.path(), kUnprivilegedUser)) GTEST_SKIP() << *reason;
    options.userId = kUnprivilegedUser;
  }
  OtherProgram rotator([&](const auto& tellReady) {
    int held = ::open(bulletin.c_str(), O_RDONLY | O_CLOEXEC);
    if (held < 0 || !takeLock(held, OtherLock::Flock)) return 1;
    OpenWatch opens(bulletin);
    tellReady();
    if (!opens.waitForOpen()) return 2;
    int moved = rotation.movesAside
                    ? std::rename(bulletin.c_str(), (dir / "bulletin.bbs.1").c_str())
                    : ::unlink(bulletin.c_str());
    if (moved != 0) return 4;
    if (rotation.newFile) {
      writeFile(bulletin, *rotation.newFile);
      fs::permissions(bulletin, rotation.newFileMode);
    }
    return 0;
  });
  ASSERT_TRUE(rotator.waitUntilReady());

  ChildOutcome run = runChild(options);

  EXPECT_EQ(rotator.finish(), 0);
  EXPECT_EQ(run.standardError, rotation.report.empty() ? "" : rotation.report + "\n");
  const std::string appended = rotation.report.empty() ? bulletinOf(kFirstLines) : "";
  EXPECT_EQ(readFile(bulletin), rotation.newFile.value_or("") + appended);
  if (rotation.movesAside) {
    EXPECT_EQ(readFile(dir / "bulletin.bbs.1"), kOldBulletin);
  }
}

constexpr fs::perms kReadWrite =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

INSTANTIATE_TEST_SUITE_P(
    Rotations, BulletinRotatedWhileTheRunWaits,
    ::testing::Values(
        RotationCase{"movedAsideAndCreated", true, "", kReadWrite, false, ""},
        RotationCase{"removedAndMadeAnew", false, "x", kReadWrite, false, ""},
        RotationCase{"removedOnly", false, std::nullopt, kReadWrite, false, ""},
        // Not the file it waited for, but the one it cannot write: nothing goes into the old one.
        RotationCase{"newFileTheRunMayNotWrite", true, "", kReadOnly, true,
                     "Error 75 at pgm-ctr: 575"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace parmoden::testing
