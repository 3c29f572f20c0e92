// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// The built program under --exactly-once, ended by signals at every kind of moment and followed by
// another run: the bulletin ends up with its old bytes and exactly one copy of the log's lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "child_process.h"

namespace parmoden::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kOldBulletin =
    "Old news\r\n\x1a"
    "old tail bytes";
const std::string kJournal = "bulletin.bbs-journal";

// Rows enough that a run under the option, which writes in bulk, is still appending when a test
// that waits for its first writes stops it.
constexpr int kRowsOfALongRun = 300000;

std::string longLog(int rows) {
  std::string log = "Quillex Started at 21:05:33 on 03-14-96\r\n";
  for (int row = 0; row < rows; ++row) {
    log += "Conference " + std::to_string(row) + "                          12         4    0\r\n";
  }
  return log + "Quillex Ended at 21:19:02 on 03-14-96\r\n";
}

void prepare(const TemporaryDirectory& dir, const std::string& logText) {
  writeFile(dir / "PARMODEN.CFG", kExampleConfig);
  writeFile(dir / "toss.log", logText);
  writeFile(dir / "bulletin.bbs", kOldBulletin);
}

// The bulletin a plain run makes of the log from the old one.
std::string expectedBulletin(const std::string& logText) {
  TemporaryDirectory dir;
  prepare(dir, logText);
  EXPECT_EQ(runChild(inDirectory(dir.path())).exitStatus, 0);
  return readFile(dir / "bulletin.bbs");
}

// A run under the option in its own session, without a terminal, as an event starts it.
pid_t startRun(const fs::path& directory) {
  return startInBackground(directory, {"--exactly-once"});
}

// Waits until the run has appended more than the old bulletin held, or has ended.
bool waitUntilAppending(pid_t child, const fs::path& bulletin) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    if (fs::file_size(bulletin, error) > kOldBulletin.size() + 4096) return true;
    if (::waitpid(child, nullptr, WNOHANG) == child) return false;
    std::this_thread::sleep_for(200us);
  }
  return false;
}

ChildOptions exactlyOnceIn(const fs::path& directory) {
  ChildOptions options = inDirectory(directory);
  options.arguments = {"--exactly-once"};
  return options;
}

TEST(ExactlyOnceKill, ASignalThatEndsARunPutsTheBulletinBackAtOnceAndTheNextRunAppendsItAll) {
  const std::string log = longLog(kRowsOfALongRun);
  const std::string expected = expectedBulletin(log);
  struct Case {
    int signal;
    bool putBackAtOnce;  // a signal that can be caught; SIGKILL is left to the next run
  };
  for (const Case& c : {Case{SIGTERM, true}, Case{SIGHUP, true}, Case{SIGQUIT, true},
                        Case{SIGUSR1, true}, Case{SIGALRM, true}, Case{SIGKILL, false}}) {
    SCOPED_TRACE(strsignal(c.signal));
    TemporaryDirectory dir;
    prepare(dir, log);
    pid_t run = startRun(dir.path());
    ASSERT_TRUE(waitUntilAppending(run, dir / "bulletin.bbs"));
    ::kill(run, c.signal);
    int status = waitForEnd(run);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.signal);
    if (c.putBackAtOnce) {
      EXPECT_EQ(readFile(dir / "bulletin.bbs"), kOldBulletin);
      EXPECT_FALSE(fs::exists(dir / kJournal));
    } else {
      EXPECT_TRUE(fs::exists(dir / kJournal));
    }
    EXPECT_FALSE(fs::exists(dir / "PARMODEN.POS"));
    ChildOutcome next = runChild(exactlyOnceIn(dir.path()));
    EXPECT_EQ(next.exitStatus, 0) << next.standardError;
    EXPECT_EQ(readFile(dir / "bulletin.bbs"), expected);
    EXPECT_FALSE(fs::exists(dir / kJournal));
    // And a run after that finds nothing new.
    EXPECT_EQ(runChild(exactlyOnceIn(dir.path())).exitStatus, 0);
    EXPECT_EQ(readFile(dir / "bulletin.bbs"), expected);
  }
}

// Two configurations share the bulletin: A's run is killed while it appends, then B's plain run
// with --keep-runs would rename a trimmed copy, A's half lines in it, over the bulletin. B's trim
// is refused, and A's next run puts the bulletin back and appends its lines once.
TEST(ExactlyOnceKill, AnotherConfigurationsTrimWaitsForTheKilledRunsPutBack) {
  const std::string log = longLog(kRowsOfALongRun);
  // The bulletin holds an earlier mail run, which B's trim would drop, keeping A's half run with
  // B's rows behind it.
  const std::string earlier = expectedBulletin(longLog(2));
  TemporaryDirectory expected;
  prepare(expected, log);
  writeFile(expected / "bulletin.bbs", earlier);
  ASSERT_EQ(runChild(inDirectory(expected.path())).exitStatus, 0);
  TemporaryDirectory dir;
  prepare(dir, log);
  writeFile(dir / "bulletin.bbs", earlier);
  fs::create_directory(dir / "b");
  writeFile(dir / "b" / "PARMODEN.CFG", configNaming("toss.log", "../bulletin.bbs"));
  writeFile(dir / "b" / "toss.log", "Conference B                          12         4    0\r\n");
  pid_t run = startRun(dir.path());
  ASSERT_TRUE(waitUntilAppending(run, dir / "bulletin.bbs"));
  ::kill(run, SIGKILL);
  waitForEnd(run);
  ASSERT_TRUE(fs::exists(dir / kJournal));

  ChildOptions b = inDirectory(dir / "b");
  b.arguments = {"--keep-runs", "1"};
  ChildOutcome trim = runChild(b);
  EXPECT_EQ(trim.standardError, "Error 70 at pgm-ctr: 1890\n");
  EXPECT_EQ(trim.exitStatus, 70);
  EXPECT_TRUE(fs::exists(dir / kJournal));

  EXPECT_EQ(runChild(exactlyOnceIn(dir.path())).exitStatus, 0);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), readFile(expected / "bulletin.bbs"));
  EXPECT_FALSE(fs::exists(dir / kJournal));
}

// Ctrl-C never stops a run, with the option or without.
TEST(ExactlyOnceKill, AnInterruptIsIgnoredAndTheRunFinishes) {
  const std::string log = longLog(kRowsOfALongRun);
  TemporaryDirectory dir;
  prepare(dir, log);
  pid_t run = startRun(dir.path());
  ASSERT_TRUE(waitUntilAppending(run, dir / "bulletin.bbs"));
  ::kill(run, SIGINT);
  int status = waitForEnd(run);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), expectedBulletin(log));
  EXPECT_TRUE(fs::exists(dir / "PARMODEN.POS"));
}

// Killed while another run holds the bulletin, before anything was written.
TEST(ExactlyOnceKill, ARunKilledWhileItWaitsForTheBulletinLeavesNothingBehind) {
  const std::string log = longLog(10);
  TemporaryDirectory dir;
  prepare(dir, log);
  int holder = ::open((dir / "bulletin.bbs").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  pid_t run = startRun(dir.path());
  std::this_thread::sleep_for(300ms);
  ::kill(run, SIGKILL);
  waitForEnd(run);
  ::close(holder);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), kOldBulletin);
  EXPECT_FALSE(fs::exists(dir / kJournal));
  EXPECT_EQ(runChild(exactlyOnceIn(dir.path())).exitStatus, 0);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), expectedBulletin(log));
}

TEST(ExactlyOnceKill, KillsAtRandomMomentsLeaveExactlyOneCopyAfterTheNextRun) {
  const std::string log = longLog(4000);
  const std::string expected = expectedBulletin(log);
  // How long a whole run takes here, so that the kills fall before, in and after it.
  TemporaryDirectory timing;
  prepare(timing, log);
  const auto start = std::chrono::steady_clock::now();
  waitForEnd(startRun(timing.path()));
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  std::mt19937 random(20261224);
  std::uniform_int_distribution<long> moment(0, runTime.count() * 5 / 4);
  for (int trial = 0; trial < 24; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TemporaryDirectory dir;
    prepare(dir, log);
    pid_t run = startRun(dir.path());
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(run, trial % 2 == 0 ? SIGKILL : SIGTERM);
    waitForEnd(run);
    ChildOutcome next = runChild(exactlyOnceIn(dir.path()));
    EXPECT_EQ(next.exitStatus, 0) << next.standardError;
    EXPECT_EQ(readFile(dir / "bulletin.bbs"), expected);
    EXPECT_FALSE(fs::exists(dir / kJournal));
  }
}

// A run that fails half-way takes its lines back and keeps the record, so the run after the
// mending appends the log once.
TEST(ExactlyOnceFailure, AFailedRunAppendsNothingAndTheRunAfterTheRepairAppendsItAll) {
  const std::string good = longLog(50);
  const std::string log = good + std::string(32751, 'x') + "\r\n";
  TemporaryDirectory dir;
  prepare(dir, log);
  ChildOutcome failed = runChild(exactlyOnceIn(dir.path()));
  EXPECT_EQ(failed.exitStatus, 15);
  EXPECT_EQ(failed.standardError, "Error 15 at pgm-ctr: 629\n");
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), kOldBulletin);
  EXPECT_FALSE(fs::exists(dir / kJournal));
  ChildOutcome again = runChild(exactlyOnceIn(dir.path()));
  EXPECT_EQ(again.exitStatus, 15);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), kOldBulletin);
  writeFile(dir / "toss.log", good);
  EXPECT_EQ(runChild(exactlyOnceIn(dir.path())).exitStatus, 0);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), expectedBulletin(good));
}

TEST(ExactlyOnceCheck, TellsWhereTheNextRunStartsAndWhetherARunWaitsToBeTakenBack) {
  const std::string log = longLog(kRowsOfALongRun);
  TemporaryDirectory dir;
  prepare(dir, log);
  ChildOptions check = exactlyOnceIn(dir.path());
  check.arguments = {"--check", "--exactly-once"};
  EXPECT_NE(runChild(check).standardOutput.find("the next run starts at the log's start"),
            std::string::npos);
  pid_t run = startRun(dir.path());
  ASSERT_TRUE(waitUntilAppending(run, dir / "bulletin.bbs"));
  ::kill(run, SIGKILL);
  waitForEnd(run);
  ChildOutcome waiting = runChild(check);
  EXPECT_NE(waiting.standardOutput.find("the next run first puts the bulletin back to its " +
                                        std::to_string(kOldBulletin.size()) + " bytes"),
            std::string::npos)
      << waiting.standardOutput;
  EXPECT_EQ(runChild(exactlyOnceIn(dir.path())).exitStatus, 0);
  ChildOutcome after = runChild(check);
  EXPECT_NE(after.standardOutput.find("the next run starts at byte " + std::to_string(log.size())),
            std::string::npos)
      << after.standardOutput;
  EXPECT_NE(after.standardOutput.find("none; no run waits"), std::string::npos);
}

// In a directory every user may write to, another user can leave a journal under the bulletin's
// journal name, one that would cut the bulletin short; a run refuses it rather than obey it.
TEST(ExactlyOnceNeighbours, AJournalAnotherUserLeftInASharedDirectoryIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to leave a file as another user";
  TemporaryDirectory dir;
  const fs::path shared = sharedDirectoryIn(dir);
  writeFile(dir / "PARMODEN.CFG", configNaming("toss.log", (shared / "bulletin.bbs").string()));
  writeFile(dir / "toss.log", longLog(5));
  writeFile(shared / "bulletin.bbs", kOldBulletin);
  struct stat bulletin {};
  ASSERT_EQ(::stat((shared / "bulletin.bbs").c_str(), &bulletin), 0);
  const fs::path journal = shared / kJournal;
  writeFile(journal, "parmoden bulletin journal 1\ndevice " + std::to_string(bulletin.st_dev) +
                         "\ninode " + std::to_string(bulletin.st_ino) +
                         "\nold-size 3\nappend-start 3\nold-bytes \nrecord "
                         "2f6e6f6e6578697374656e742f5041524d4f44454e2e504f53\nrun 1\nend\n");
  fs::permissions(journal, fs::perms::all);
  ASSERT_EQ(::chown(journal.c_str(), 65534, 65534), 0);
  ChildOutcome outcome = runChild(exactlyOnceIn(dir.path()));
  EXPECT_EQ(outcome.exitStatus, 75);
  EXPECT_EQ(outcome.standardError, "Error 75 at pgm-ctr: 578\n");
  EXPECT_EQ(readFile(shared / "bulletin.bbs"), kOldBulletin);
}

// A named pipe under the record's or the journal's name would hold the run, and the bulletin's
// lock with it, until some program wrote to it; the run refuses it at once, and --check says so.
TEST(ExactlyOnceNeighbours, ANamedPipeAsTheRecordOrTheJournalIsRefusedAtOnce) {
  for (const std::string name : {"PARMODEN.POS", kJournal.c_str()}) {
    SCOPED_TRACE(name);
    TemporaryDirectory dir;
    prepare(dir, longLog(5));
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0644), 0);
    ChildOptions run = exactlyOnceIn(dir.path());
    run.hangGuardSeconds = 10;
    ChildOutcome outcome = runChild(run);
    EXPECT_EQ(outcome.standardError, "Error 54 at pgm-ctr: 578\n");
    EXPECT_EQ(outcome.exitStatus, 54);
    EXPECT_EQ(readFile(dir / "bulletin.bbs"), kOldBulletin);
    ChildOptions check = run;
    check.arguments = {"--check", "--exactly-once"};
    ChildOutcome checked = runChild(check);
    EXPECT_EQ(checked.exitStatus, 54);
    EXPECT_NE(checked.standardOutput.find("a run stops here, Error 54"), std::string::npos)
        << checked.standardOutput;
    EXPECT_NE(checked.standardOutput.find("a named pipe or a device stands under the name"),
              std::string::npos);
  }
}

// The record and the journal are written under new names first, each made with O_EXCL after the
// removal of what stood there, so a named pipe under a new name is removed, never opened.
TEST(ExactlyOnceNeighbours, ANamedPipeUnderANewNameIsRemovedUnopened) {
  for (const std::string name : {"PARMODEN.POS.new", "bulletin.bbs-journal.new"}) {
    SCOPED_TRACE(name);
    TemporaryDirectory dir;
    prepare(dir, longLog(5));
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0644), 0);
    ChildOptions run = exactlyOnceIn(dir.path());
    run.hangGuardSeconds = 10;
    EXPECT_EQ(runChild(run).exitStatus, 0);
    EXPECT_EQ(readFile(dir / "bulletin.bbs"), expectedBulletin(longLog(5)));
    EXPECT_FALSE(fs::exists(dir / name));
  }
}

// A record another user left beside PARMODEN.CFG in a shared directory could have a run skip any
// part of the log; it is refused as such a journal is.
TEST(ExactlyOnceNeighbours, ARecordAnotherUserLeftInASharedDirectoryIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to leave a file as another user";
  TemporaryDirectory top;
  const fs::path dir = sharedDirectoryIn(top);
  writeFile(dir / "PARMODEN.CFG", kExampleConfig);
  writeFile(dir / "toss.log", longLog(5));
  writeFile(dir / "bulletin.bbs", kOldBulletin);
  ASSERT_EQ(runChild(exactlyOnceIn(dir)).exitStatus, 0);
  const std::string afterFirst = readFile(dir / "bulletin.bbs");
  writeFile(dir / "toss.log", longLog(5) + longLog(3));
  ASSERT_EQ(::chown((dir / "PARMODEN.POS").c_str(), kUnprivilegedUser, kUnprivilegedUser), 0);
  ChildOutcome outcome = runChild(exactlyOnceIn(dir));
  EXPECT_EQ(outcome.standardError, "Error 75 at pgm-ctr: 578\n");
  EXPECT_EQ(outcome.exitStatus, 75);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), afterFirst);
}

}  // namespace
}  // namespace parmoden::testing
