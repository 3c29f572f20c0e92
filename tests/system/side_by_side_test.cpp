// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// Runs that share one bulletin and run at the same time, as two mail networks' event scripts do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace parmoden::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 32;

// A log of its own for each run, so that every run's lines can be told from the others'; long
// enough that the runs overlap.
std::string logOfRun(int run) {
  std::string log = "Quillex Started at 21:05:" + std::to_string(10 + run) + " on 03-14-96\r\n";
  for (int row = 0; row < 400; ++row) {
    log += "Conference " + std::to_string(run) + "-" + std::to_string(row) +
           "                          12         4         0\r\n";
  }
  return log + "Quillex Ended at 21:19:02 on 03-14-96\r\n";
}

fs::path runDirectory(const TemporaryDirectory& dir, int run) {
  return dir / ("run" + std::to_string(run));
}

void prepareRun(const fs::path& directory, int run, const fs::path& bulletin) {
  fs::create_directory(directory);
  writeFile(directory / "toss.log", logOfRun(run));
  writeFile(directory / "PARMODEN.CFG", configNaming("toss.log", bulletin.string()));
}

// What one run alone appends to an empty bulletin.
std::string bulletinOfRunAlone(int run) {
  TemporaryDirectory alone;
  prepareRun(alone / "run", run, alone / "b.bbs");
  EXPECT_EQ(runChild(inDirectory(alone / "run")).exitStatus, 0);
  return readFile(alone / "b.bbs");
}

// Takes each run's bytes off the front of the bulletin, in whatever order the runs got the file.
bool isEveryRunWhole(std::string_view bulletin, std::vector<std::string> pieces) {
  while (!pieces.empty()) {
    auto next = std::find_if(pieces.begin(), pieces.end(),
                             [&](const std::string& piece) { return bulletin.starts_with(piece); });
    if (next == pieces.end()) return false;
    bulletin.remove_prefix(next->size());
    pieces.erase(next);
  }
  return bulletin.empty();
}

TEST(SideBySide, RunsStartedAtOnceOnOneBulletinEachAppendAllTheirLines) {
  TemporaryDirectory dir;
  const fs::path bulletin = dir / "bulletin.bbs";
  std::vector<std::string> expected;
  std::string script;
  for (int run = 0; run < kRuns; ++run) {
    prepareRun(runDirectory(dir, run), run, bulletin);
    expected.push_back(bulletinOfRunAlone(run));
    script += "(cd '" + runDirectory(dir, run).string() + "' && \"$0\"; echo $? > status) & ";
  }
  script += "wait";

  ChildOptions options = inDirectory(dir.path());
  options.arguments = {"-c", script, PARMODEN_BINARY};  // the program is the script's $0
  ChildOutcome all = runChild(options, "/bin/sh");
  ASSERT_EQ(all.exitStatus, 0) << all.standardError;

  for (int run = 0; run < kRuns; ++run) {
    EXPECT_EQ(readFile(runDirectory(dir, run) / "status"), "0\n") << "run " << run;
  }
  const std::string result = readFile(bulletin);
  std::size_t total = 0;
  for (const std::string& piece : expected) total += piece.size();
  EXPECT_EQ(result.size(), total);
  EXPECT_TRUE(isEveryRunWhole(result, expected));
}

// Every log line is 64 bytes with its CR LF, so that no line crosses a page of the file: a run that
// reads while a line is appended sees all of it or none, as a log written a line at a time.
std::string lineOf64(std::string text) {
  text.resize(62, ' ');
  return text + "\r\n";
}

std::string mailRunOf64(int number) {
  std::string time = std::to_string(10 + number % 50);
  std::string run = lineOf64("Quillex Started at 21:05:" + time + " on 03-14-96");
  for (int row = 0; row < 3; ++row) {
    run += lineOf64("Conference " + std::to_string(number) + "-" + std::to_string(row) +
                    "                          12         4         0");
  }
  return run + lineOf64("Quillex Ended at 21:19:" + time + " on 03-14-96");
}

void appendToFile(const fs::path& path, const std::string& line) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ssize_t written = ::write(descriptor, line.data(), line.size());
  ::close(descriptor);
  EXPECT_EQ(written, static_cast<ssize_t>(line.size()));
}

// The process that holds a lock on the whole file, as /proc/locks lists it, or 0.
pid_t lockHolderOf(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return 0;
  std::string inode = ":";
  inode.append(std::to_string(info.st_ino)).append(" ");
  std::istringstream locks(readFile("/proc/locks"));
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find(inode) == std::string::npos || line.find("->") != std::string::npos) continue;
    std::istringstream fields(line);
    std::string number, kind, advisory, access;
    long pid = 0;
    fields >> number >> kind >> advisory >> access >> pid;
    if (pid > 0) return static_cast<pid_t>(pid);
  }
  return 0;
}

// The event of one board started many times at once under --exactly-once while the mail program
// writes its log, some runs killed: after one more run, the bulletin holds each line once, in
// order.
TEST(SideBySide, RunsUnderExactlyOnceWhileTheLogGrowsAndSomeAreKilledLeaveEachLineOnce) {
  using namespace std::chrono_literals;
  constexpr std::size_t kExactlyOnceRuns = 40;
  TemporaryDirectory dir;
  const std::string oldBulletin = "Old news\r\n";
  writeFile(dir / "PARMODEN.CFG", kExampleConfig);
  writeFile(dir / "toss.log", mailRunOf64(0));
  writeFile(dir / "bulletin.bbs", oldBulletin);
  // The mail program writes a line every few hundred microseconds while the runs go.
  std::atomic<bool> writing = true;
  std::thread mailProgram([&] {
    for (int number = 1; writing; ++number) {
      const std::string run = mailRunOf64(number);
      for (std::size_t at = 0; at < run.size() && writing; at += 64) {
        appendToFile(dir / "toss.log", run.substr(at, 64));
        std::this_thread::sleep_for(300us);
      }
    }
  });
  // The runs start half a millisecond apart. While a journal stands beside the bulletin, the run
  // that holds the bulletin's lock is appending: it is killed, with SIGKILL or SIGTERM in turn, up
  // to eight times in all.
  std::vector<pid_t> runs;
  std::vector<bool> ended;
  int kills = 0;
  auto nextStart = std::chrono::steady_clock::now();
  const auto deadline = nextStart + 60s;
  while ((runs.size() < kExactlyOnceRuns || std::count(ended.begin(), ended.end(), false) > 0) &&
         std::chrono::steady_clock::now() < deadline) {
    if (runs.size() < kExactlyOnceRuns && std::chrono::steady_clock::now() >= nextStart) {
      runs.push_back(startInBackground(dir.path(), {"--exactly-once"}));
      ended.push_back(false);
      nextStart += 500us;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (!ended[i] && ::waitpid(runs[i], nullptr, WNOHANG) == runs[i]) ended[i] = true;
    }
    if (kills < 8 && fs::exists(dir / "bulletin.bbs-journal")) {
      if (pid_t holder = lockHolderOf(dir / "bulletin.bbs"); holder > 0) {
        ::kill(holder, kills++ % 2 == 0 ? SIGKILL : SIGTERM);
      }
    }
    std::this_thread::sleep_for(50us);
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!ended[i]) waitForEnd(runs[i]);
  }
  // Runs that end early may leave fewer chances; a few kills must have landed.
  EXPECT_GE(kills, 2);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!ended[i]) waitForEnd(runs[i]);
  }
  writing = false;
  mailProgram.join();
  ChildOptions last = inDirectory(dir.path());
  last.arguments = {"--exactly-once"};
  ChildOutcome outcome = runChild(last);
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.standardError;

  // What one plain run makes of the whole log.
  TemporaryDirectory alone;
  writeFile(alone / "PARMODEN.CFG", kExampleConfig);
  writeFile(alone / "toss.log", readFile(dir / "toss.log"));
  writeFile(alone / "bulletin.bbs", oldBulletin);
  ASSERT_EQ(runChild(inDirectory(alone.path())).exitStatus, 0);
  EXPECT_EQ(readFile(dir / "bulletin.bbs"), readFile(alone / "bulletin.bbs"));
  EXPECT_FALSE(fs::exists(dir / "bulletin.bbs-journal"));
}

}  // namespace
}  // namespace parmoden::testing
