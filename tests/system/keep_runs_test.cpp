// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// The built program under --keep-runs: a bulletin behind a link, of another owner or in a shared
// directory, a reader that holds the old bulletin, a kill in the middle of the trim, and runs side
// by side that trim one bulletin in turn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_process.h"

namespace parmoden::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kHeader = "@X0FMail runs on this board\r\n\r\n";
const std::string kNewFileSuffix = "-new";
constexpr uid_t kOrdinaryUser = 65533;
constexpr uid_t kOtherUser = 65534;

// One mail run's log, told from the others by its number.
std::string mailRun(int number, int rows = 3) {
  std::string log = "*******\r\nQuillex Started at 21:05:" + std::to_string(10 + number % 50) +
                    " on 03-14-96\r\n*******\r\n";
  for (int row = 0; row < rows; ++row) {
    log += "Conference " + std::to_string(number) + "-" + std::to_string(row) +
           "                          12         4         0\r\n";
  }
  return log + "Quillex Ended at 21:19:02 on 03-14-96\r\n";
}

ChildOptions keepingRuns(const fs::path& directory, int runs, bool exactlyOnce = false) {
  ChildOptions options = inDirectory(directory);
  options.arguments = {"--keep-runs", std::to_string(runs)};
  if (exactlyOnce) options.arguments.push_back("--exactly-once");
  return options;
}

// What a plain run appends for the log to the bulletin.
std::string appended(const std::string& logText, const std::string& bulletin = "") {
  TemporaryDirectory dir;
  writeFile(dir / "PARMODEN.CFG", configNaming("toss.log", "bulletin.bbs"));
  writeFile(dir / "toss.log", logText);
  writeFile(dir / "bulletin.bbs", bulletin);
  EXPECT_EQ(runChild(inDirectory(dir.path())).exitStatus, 0);
  return readFile(dir / "bulletin.bbs");
}

struct stat statOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// The link stays a link, and the file it leads to is replaced by one with its owner, group and
// permissions.
TEST(KeepRunsSystem, ABulletinBehindALinkKeepsItsLinkOwnerGroupAndMode) {
  TemporaryDirectory dir;
  fs::create_directories(dir / "text");
  fs::create_directories(dir / "mail");
  const std::string old = kHeader + appended(mailRun(1) + mailRun(2));
  writeFile(dir / "text" / "bullet5.bbs", old);
  ASSERT_EQ(::chmod((dir / "text" / "bullet5.bbs").c_str(), 0640), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((dir / "text" / "bullet5.bbs").c_str(), kOtherUser, kOrdinaryUser), 0);
  }
  const struct stat before = statOf(dir / "text" / "bullet5.bbs");
  ASSERT_EQ(::symlink("text/bullet5.bbs", (dir / "bulletin.bbs").c_str()), 0);
  writeFile(dir / "mail" / "PARMODEN.CFG", configNaming("toss.log", "../bulletin.bbs"));
  writeFile(dir / "mail" / "toss.log", mailRun(3));

  ChildOutcome outcome = runChild(keepingRuns(dir / "mail", 2));
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.standardError;
  EXPECT_TRUE(fs::is_symlink(dir / "bulletin.bbs"));
  EXPECT_EQ(fs::read_symlink(dir / "bulletin.bbs"), "text/bullet5.bbs");
  EXPECT_EQ(readFile(dir / "text" / "bullet5.bbs"), kHeader + appended(mailRun(2) + mailRun(3)));
  const struct stat after = statOf(dir / "text" / "bullet5.bbs");
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_FALSE(fs::exists(dir / "text" / ("bullet5.bbs" + kNewFileSuffix)));
  EXPECT_FALSE(fs::exists(dir / ("bulletin.bbs" + kNewFileSuffix)));
}

// A hard link to the bulletin (a BBS that shows it under a name of its own) would keep the old
// file after a rename: the trim is refused, and both names still lead to the one file, the run's
// lines in it.
TEST(KeepRunsSystem, ABulletinWithAnotherHardLinkIsNotTrimmed) {
  TemporaryDirectory dir;
  const std::string old = kHeader + appended(mailRun(1) + mailRun(2));
  writeFile(dir / "bulletin.bbs", old);
  ASSERT_EQ(::link((dir / "bulletin.bbs").c_str(), (dir / "bullet5.bbs").c_str()), 0);
  writeFile(dir / "PARMODEN.CFG", configNaming("toss.log", "bulletin.bbs"));
  writeFile(dir / "toss.log", mailRun(3));

  ChildOutcome outcome = runChild(keepingRuns(dir.path(), 2, true));
  EXPECT_EQ(outcome.standardError, "Error 75 at pgm-ctr: 1890\n");
  EXPECT_EQ(outcome.exitStatus, 75);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"),
            kHeader + appended(mailRun(1) + mailRun(2) + mailRun(3)));
  EXPECT_EQ(statOf(dir / "bulletin.bbs").st_ino, statOf(dir / "bullet5.bbs").st_ino);
  EXPECT_EQ(statOf(dir / "bulletin.bbs").st_nlink, 2u);
  EXPECT_FALSE(fs::exists(dir / ("bulletin.bbs" + kNewFileSuffix)));
}

// A reader that opened the bulletin before the trim, as a caller's door does, reads the old file
// to its end, the run's lines with it.
TEST(KeepRunsSystem, AReaderThatHoldsTheOldBulletinOpenReadsItWhole) {
  TemporaryDirectory dir;
  const std::string old = kHeader + appended(mailRun(1) + mailRun(2));
  writeFile(dir / "bulletin.bbs", old);
  writeFile(dir / "PARMODEN.CFG", configNaming("toss.log", "bulletin.bbs"));
  writeFile(dir / "toss.log", mailRun(3));
  int reader = ::open((dir / "bulletin.bbs").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(runChild(keepingRuns(dir.path(), 1)).exitStatus, 0);
  EXPECT_EQ(readAll(reader), appended(mailRun(3), old));
  ::close(reader);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), kHeader + appended(mailRun(3)));
}

// Stops the run once the new bulletin is there and not yet renamed; false when the run got past
// the rename first.
bool stopInTheTrim(pid_t run, const fs::path& newFile) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::access(newFile.c_str(), F_OK) == 0) {
      ::kill(run, SIGSTOP);
      return ::access(newFile.c_str(), F_OK) == 0;
    }
    if (::waitpid(run, nullptr, WNOHANG) == run) return false;
  }
  return false;
}

// Killed while it writes the new bulletin, the run leaves the old one whole, with its lines; the
// next run removes what was written of the new one and trims.
TEST(KeepRunsSystem, AKillDuringTheTrimLeavesTheOldBulletinAndTheNextRunTrims) {
  const std::string oldRuns = appended(mailRun(1, 20000));
  const std::string log = mailRun(2, 20000);
  const std::string untrimmed = appended(log, kHeader + oldRuns);
  const std::string trimmed = kHeader + appended(log);
  bool stopped = false;
  for (int trial = 0; trial < 10 && !stopped; ++trial) {
    TemporaryDirectory dir;
    writeFile(dir / "bulletin.bbs", kHeader + oldRuns);
    writeFile(dir / "PARMODEN.CFG", configNaming("toss.log", "bulletin.bbs"));
    writeFile(dir / "toss.log", log);
    const fs::path newFile = dir / ("bulletin.bbs" + kNewFileSuffix);
    pid_t run = startInBackground(dir.path(), {"--exactly-once", "--keep-runs", "1"});
    stopped = stopInTheTrim(run, newFile);
    ::kill(run, SIGKILL);
    ::waitpid(run, nullptr, 0);
    if (!stopped) continue;
    EXPECT_EQ(readFile(dir / "bulletin.bbs"), untrimmed);
    EXPECT_LT(fs::file_size(newFile), trimmed.size() + 1);
    ChildOutcome next = runChild(keepingRuns(dir.path(), 1, true));
    EXPECT_EQ(next.exitStatus, 0) << next.standardError;
    EXPECT_EQ(readFile(dir / "bulletin.bbs"), trimmed);
    EXPECT_FALSE(fs::exists(newFile));
    EXPECT_FALSE(fs::exists(dir / "bulletin.bbs-journal"));
  }
  EXPECT_TRUE(stopped) << "no run was stopped between the new bulletin's creation and its rename";
}

// The runs take turns on the bulletin, and a run that waited for the lock opens the new file that
// the run before renamed over the old one. The bulletin starts with as many old runs as it keeps,
// so that every run trims one away; at the end it holds every run's lines, each run whole.
TEST(KeepRunsSystem, RunsSideBySideKeepEveryRunInsideTheWindow) {
  constexpr int kRuns = 24;
  TemporaryDirectory dir;
  const fs::path bulletin = dir / "bulletin.bbs";
  std::string oldRuns;
  for (int run = 0; run < kRuns; ++run) oldRuns += mailRun(100 + run, 400);
  writeFile(bulletin, kHeader + appended(oldRuns));
  std::vector<std::string> alone;
  std::string script;
  for (int run = 0; run < kRuns; ++run) {
    const fs::path runDir = dir / ("run" + std::to_string(run));
    fs::create_directory(runDir);
    writeFile(runDir / "toss.log", mailRun(run, 400));
    writeFile(runDir / "PARMODEN.CFG", configNaming("toss.log", bulletin.string()));
    alone.push_back(appended(mailRun(run, 400)));
    script += "(cd '" + runDir.string() + "' && \"$0\" --keep-runs " + std::to_string(kRuns) +
              "; echo $? > status) & ";
  }
  script += "wait";
  ChildOptions options = inDirectory(dir.path(), 300);
  options.arguments = {"-c", script, PARMODEN_BINARY};
  ChildOutcome all = runChild(options, "/bin/sh");
  ASSERT_EQ(all.exitStatus, 0) << all.standardError;
  for (int run = 0; run < kRuns; ++run) {
    EXPECT_EQ(readFile(dir / ("run" + std::to_string(run)) / "status"), "0\n") << "run " << run;
  }

  const std::string result = readFile(bulletin);
  std::string_view rest = result;
  ASSERT_TRUE(rest.starts_with(kHeader));
  rest.remove_prefix(kHeader.size());
  while (!rest.empty()) {
    auto next = std::find_if(alone.begin(), alone.end(),
                             [&](const std::string& piece) { return rest.starts_with(piece); });
    ASSERT_NE(next, alone.end()) << "no run is whole at byte " << result.size() - rest.size();
    rest.remove_prefix(next->size());
    alone.erase(next);
  }
  EXPECT_TRUE(alone.empty()) << alone.size() << " runs' lines are missing";
  EXPECT_FALSE(fs::exists(dir / ("bulletin.bbs" + kNewFileSuffix)));
}

// The user who runs parmoden may append to a bulletin that another user owns, but may not give a
// new file that owner: the trim is refused and the bulletin keeps the run's lines.
TEST(KeepRunsSystem, ABulletinWhoseOwnerTheUserCannotGiveIsNotTrimmed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as one user on another's bulletin";
  TemporaryDirectory dir;
  fs::permissions(dir.path(), fs::perms::all);
  const std::string old = kHeader + appended(mailRun(1) + mailRun(2));
  writeFile(dir / "bulletin.bbs", old);
  ASSERT_EQ(::chmod((dir / "bulletin.bbs").c_str(), 0666), 0);
  ASSERT_EQ(::chown((dir / "bulletin.bbs").c_str(), kOtherUser, kOtherUser), 0);
  writeFile(dir / "PARMODEN.CFG", configNaming("toss.log", "bulletin.bbs"));
  writeFile(dir / "toss.log", mailRun(3));
  ChildOptions options = keepingRuns(dir.path(), 1);
  options.userId = kOrdinaryUser;
  ChildOutcome outcome = runChild(options);
  if (outcome.exitStatus == 125) GTEST_SKIP() << "cannot switch to user " << kOrdinaryUser;
  EXPECT_EQ(outcome.exitStatus, 75);
  EXPECT_EQ(outcome.standardError, "Error 75 at pgm-ctr: 1890\n");
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), appended(mailRun(3), old));
  EXPECT_EQ(statOf(dir / "bulletin.bbs").st_uid, kOtherUser);
  EXPECT_FALSE(fs::exists(dir / ("bulletin.bbs" + kNewFileSuffix)));
}

// In a shared directory another user can leave a file under the new bulletin's name; it is never
// written or taken for the bulletin, and a user who may not remove it gets no trim.
TEST(KeepRunsSystem, ANewFileAnotherUserLeftInASharedDirectoryIsNeverUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to leave a file as another user";
  TemporaryDirectory dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const fs::path shared = sharedDirectoryIn(dir);
  const std::string old = kHeader + appended(mailRun(1) + mailRun(2));
  writeFile(shared / "bulletin.bbs", old);
  ASSERT_EQ(::chown((shared / "bulletin.bbs").c_str(), kOrdinaryUser, kOrdinaryUser), 0);
  const fs::path planted = shared / ("bulletin.bbs" + kNewFileSuffix);
  writeFile(planted, "planted\r\n");
  ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
  ASSERT_EQ(::chown(planted.c_str(), kOtherUser, kOtherUser), 0);
  writeFile(dir / "PARMODEN.CFG", configNaming("toss.log", (shared / "bulletin.bbs").string()));
  writeFile(dir / "toss.log", mailRun(3));
  ChildOptions options = keepingRuns(dir.path(), 1);
  options.userId = kOrdinaryUser;
  ChildOutcome outcome = runChild(options);
  if (outcome.exitStatus == 125) GTEST_SKIP() << "cannot switch to user " << kOrdinaryUser;
  EXPECT_EQ(outcome.standardError, "Error 75 at pgm-ctr: 1890\n");
  EXPECT_EQ(readFile(shared / "bulletin.bbs"), appended(mailRun(3), old));
  EXPECT_EQ(readFile(planted), "planted\r\n");
}

}  // namespace
}  // namespace parmoden::testing
