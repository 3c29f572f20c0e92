// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "run/run_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "memory_file_system.h"
#include "platform/posix_file_system.h"
#include "platform/posix_terminal.h"
#include "recording_termination_guard.h"
#include "run/run_summary.h"
#include "run_fixture.h"

namespace parmoden::run {
namespace {

using testing::configFileText;
using testing::MemoryFileSystem;
using testing::RecordingConsole;
using testing::RecordingTerminationGuard;
using testing::runInMemory;

// Runs the whole program against files held in memory, and in one test against a real directory,
// then checks exit status, screen reports, bulletin bytes and file-system calls. Most tests put a
// configuration and a log into a MemoryFileSystem, run it, and compare the outcome and the files
// left behind with literal expectations. Tests that pass options or read summaries use runInMemory
// with a console of their own, since RunOutcome carries neither. The lock test calls runProgram
// directly because it needs real files and a second holder of the bulletin. The last test checks
// only the wording of a summary.
struct RunOutcome {
  int exitStatus;
  std::vector<std::string> reports;
  int clears;
};

// The console lives only for this call, so what it recorded is copied into the outcome. The files
// come by reference, so the caller can look at the bulletin and the recorded calls after the run.
RunOutcome runOn(MemoryFileSystem& files) {
  RecordingConsole console;
  int status = runInMemory(files, console);
  return RunOutcome{status, console.reports, console.clears};
}

TEST(RunDriver, OpensInOrderTranslatesEveryLineAndClosesNewestFirst) {
  MemoryFileSystem files;
  files.files["PARMODEN.CFG"] = configFileText("toss.log", "bulletin.bbs");
  files.files["toss.log"] = "*\r\nNetmail\r\n";
  RunOutcome outcome = runOn(files);
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_TRUE(outcome.reports.empty());
  EXPECT_EQ(outcome.clears, 1);
  EXPECT_EQ(files.openedPaths(),
            (std::vector<std::string>{"PARMODEN.CFG", "toss.log", "bulletin.bbs"}));
  EXPECT_EQ(files.openHandleCount(), 0u);
  std::vector<std::string> closed;
  for (const testing::Call& call : files.calls) {
    // A close is recorded without a path, because it is asked for by handle. The name comes from
    // the call's file field, which the file system fills in before it forgets the handle.
    if (call.kind == testing::CallKind::Close) closed.push_back(call.file);
  }
  // The configuration as soon as it is read; at the end the newest first.
  EXPECT_EQ(closed, (std::vector<std::string>{"PARMODEN.CFG", "bulletin.bbs", "toss.log"}));
  const std::string& bulletin = files.files["bulletin.bbs"];
  // The log's first line is a lone "*", which becomes "@X07@X01", 75 asterisks and a line end.
  EXPECT_EQ(bulletin.substr(0, 8), "@X07@X01");
  // One line end for each of the two log lines shows that both were translated, without fixing how
  // "Netmail" is coloured.
  EXPECT_EQ(std::count(bulletin.begin(), bulletin.end(), '\n'), 2);
  // The configuration file is closed before the log is opened.
  auto firstClose = std::find_if(files.calls.begin(), files.calls.end(), [](const auto& call) {
    return call.kind == testing::CallKind::Close;
  });
  auto logOpen = std::find(files.calls.begin(), files.calls.end(),
                           testing::Call{testing::CallKind::OpenForReading, "toss.log", {}});
  // Both iterators point into the same vector, so smaller means recorded earlier. If the log had
  // not been opened, logOpen would be the end and this would still hold; the check of openedPaths
  // above rules that out.
  EXPECT_LT(firstClose, logOpen);
}

TEST(RunDriver, EmptyLogCreatesAnEmptyBulletin) {
  // Two logs without any text to translate: one has no bytes, the other starts with Ctrl-Z, which
  // ends the log before "Netmail" is reached. The hex escape stops at "N", as that is not a hex
  // digit.
  for (std::string log : {"", "\x1aNetmail\r\n"}) {
    MemoryFileSystem files;
    files.files["PARMODEN.CFG"] = configFileText("toss.log", "bulletin.bbs");
    files.files["toss.log"] = log;
    EXPECT_EQ(runOn(files).exitStatus, 0);
    // This must come before the lookup with brackets, which would itself add an empty
    // "bulletin.bbs" and make the next check pass although no bulletin had been created.
    ASSERT_TRUE(files.files.contains("bulletin.bbs"));
    EXPECT_EQ(files.files["bulletin.bbs"], "");
  }
}

TEST(RunDriver, FailuresLeaveLaterFilesUntouched) {
  struct Case {
    const char* name;
    // An absent value means that the file does not exist, which is not the same as a file without
    // bytes.
    std::optional<std::string> config;
    std::optional<std::string> log;
    std::string report;
  };
  // A missing configuration and a missing log both give 53, and only the position tells them
  // apart: 265 for the first, 551 for the second. The empty log path is refused at 551 too, but
  // with 64.
  for (const Case& c : {
           Case{"noConfig", std::nullopt, "x\r\n", "Error 53 at pgm-ctr: 265"},
           Case{"fewValues", "toss.log\r\nbulletin.bbs\r\n", "x\r\n", "Error 62 at pgm-ctr: 309"},
           Case{"noLog", configFileText("toss.log", "bulletin.bbs"), std::nullopt,
                "Error 53 at pgm-ctr: 551"},
           Case{"emptyLogPath", configFileText("", "bulletin.bbs"), "x\r\n",
                "Error 64 at pgm-ctr: 551"},
       }) {
    MemoryFileSystem files;
    if (c.config) files.files["PARMODEN.CFG"] = *c.config;
    if (c.log) files.files["toss.log"] = *c.log;
    RunOutcome outcome = runOn(files);
    EXPECT_EQ(outcome.reports, std::vector<std::string>{c.report}) << c.name;
    EXPECT_EQ(outcome.clears, 1) << c.name;
    EXPECT_FALSE(files.files.contains("bulletin.bbs")) << c.name;
    // In the last two cases the configuration was read and the log failed to open, so this also
    // shows that no handle is left over from the earlier step.
    EXPECT_EQ(files.openHandleCount(), 0u) << c.name;
  }
}

TEST(RunDriver, FailureInTheLoopKeepsWhatWasWrittenAndExitsWithTheNumber) {
  MemoryFileSystem files;
  files.files["PARMODEN.CFG"] = configFileText("toss.log", "bulletin.bbs");
  // Three lines, of which the second is 32751 characters long and stops the run. The "*" after it
  // is there to show that nothing more is translated.
  files.files["toss.log"] = "*\r\n" + std::string(32751, 'a') + "\r\n*\r\n";
  RunOutcome outcome = runOn(files);
  EXPECT_EQ(outcome.exitStatus, 15);
  EXPECT_EQ(outcome.reports, std::vector<std::string>{"Error 15 at pgm-ctr: 629"});
  // Only the first line's output is there: 8 characters of colour codes, 75 asterisks and a line
  // end, 85 bytes in all. The failure does not take back what was already written.
  EXPECT_EQ(files.files["bulletin.bbs"], "@X07@X01" + std::string(75, '*') + "\r\n");
  EXPECT_EQ(files.openHandleCount(), 0u);
}

// The steps give their positions; the readers and the writer below them have none.
TEST(RunDriver, EveryStepGivesItsPositionToWhatFailsInside) {
  struct Case {
    const char* name;
    std::string config;
    std::string log;
    std::string report;
  };
  // Failures with the log's path are reported at 551 and those with the bulletin's at 575,
  // whichever number they carry. The keyboard is the exception among the logs, as it is reported
  // at 582. In the last case both files open, and one of the 13 colours, 11000 characters long,
  // makes the translated line fail at 1066.
  for (const Case& c : {
           Case{"logDirectoryMissing", configFileText("nodir/toss.log", "b.bbs"), "x\r\n",
                "Error 76 at pgm-ctr: 551"},
           Case{"logIsAPrinter", configFileText("LPT1:", "b.bbs"), "x\r\n",
                "Error 54 at pgm-ctr: 551"},
           Case{"keyboardLog", configFileText("KYBD:", "b.bbs"), "x\r\n",
                "Error 54 at pgm-ctr: 582"},
           Case{"bulletinWildcard", configFileText("toss.log", "b*.bbs"), "x\r\n",
                "Error 64 at pgm-ctr: 575"},
           Case{"bulletinIsTheLog", configFileText("toss.log", "toss.log"), "x\r\n",
                "Error 70 at pgm-ctr: 575"},
           Case{"lineTooLongToWrite",
                configFileText("toss.log", "b.bbs",
                               {"1", "2", std::string(11000, '3'), "4", "5", "6", "7", "8", "9",
                                "A", "B", "C", "D"}),
                "Quillex Sta\r\n", "Error 15 at pgm-ctr: 1066"},
       }) {
    MemoryFileSystem files;
    files.files["PARMODEN.CFG"] = c.config;
    files.files["toss.log"] = c.log;
    RunOutcome outcome = runOn(files);
    EXPECT_EQ(outcome.reports, std::vector<std::string>{c.report}) << c.name;
    // This matters most for bulletinIsTheLog, where the bulletin's path is the log itself: the run
    // has to stop before it writes anything into it.
    EXPECT_EQ(files.files["toss.log"], c.log) << c.name;
    EXPECT_EQ(files.openHandleCount(), 0u) << c.name;
  }
}

// The same missing directory gives 76 for the log at 551 and for the bulletin at 575, so the
// position shows which file was meant.
TEST(RunDriver, BulletinInMissingDirectoryFailsWith76AndTheLogIsClosed) {
  MemoryFileSystem files;
  files.files["PARMODEN.CFG"] = configFileText("toss.log", "nodir/bulletin.bbs");
  files.files["toss.log"] = "x\r\n";
  RunOutcome outcome = runOn(files);
  EXPECT_EQ(outcome.reports, std::vector<std::string>{"Error 76 at pgm-ctr: 575"});
  EXPECT_EQ(outcome.exitStatus, 76);
  // The log is already open when the bulletin fails, so a count of zero shows that the failure
  // path closed it.
  EXPECT_EQ(files.openHandleCount(), 0u);
}

// A directory of files on the disk, the run's current directory while it lives.
class DiskDirectory {
 public:
  // The old current directory is remembered in the initialisers, before the body changes it. The
  // random number in the name keeps test processes that run side by side out of each other's
  // directory. The current directory belongs to the whole process, so two of these objects must
  // not overlap unless the newer one goes first.
  DiskDirectory()
      : path_(std::filesystem::temp_directory_path() /
              ("parmoden-run-" + std::to_string(std::random_device()()))),
        previous_(std::filesystem::current_path()) {
    std::filesystem::create_directory(path_);
    std::filesystem::current_path(path_);
  }
  // A copy would remove the directory while the other object still uses it, and would set the
  // current directory a second time.
  DiskDirectory(const DiskDirectory&) = delete;
  DiskDirectory& operator=(const DiskDirectory&) = delete;
  ~DiskDirectory() {
    // Leaves the directory before removing it, so that the process does not stand in a directory
    // that is gone.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }

  void write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file when write returns. An existing file is replaced.
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream file(path_ / name, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so a check against expected text
    // fails instead of throwing.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  // Sorted because a directory iterator promises no order, and the lists taken before and after a
  // run are compared as a whole.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// Keeps the notices in the order in which they came, so a test can check both that a wait was told
// and that its end followed.
class RecordingLockWaits final : public platform::LockWaitObserver {
 public:
  std::vector<std::string> told;

  void lockWaitBegins() override { told.push_back("begins"); }
  void lockWaitEnds() override { told.push_back("ends"); }
};

// Another run holds the bulletin for longer than the file system's bound: the run waits that long,
// says so on the screen, then stops with 70 at 575 and writes nothing, with or without the option
// that writes a journal and a record.
TEST(RunDriver, ARunThatCannotGetTheBulletinWithinTheBoundStopsWith70At575) {
  using namespace std::chrono_literals;
  for (bool exactlyOnce : {false, true}) {
    SCOPED_TRACE(exactlyOnce ? "with --exactly-once" : "without options");
    DiskDirectory dir;
    dir.write("PARMODEN.CFG", configFileText("toss.log", "bulletin.bbs"));
    dir.write("toss.log", "*\r\nNetmail\r\n");
    dir.write("bulletin.bbs", "Old news\r\n");
    // Taken after the three files are written. The comparison after the run then shows that no
    // journal, record or other new file was left behind.
    const std::vector<std::string> names = dir.names();
    platform::PosixFileSystem holder;
    platform::Handle held = holder.openForUpdate("bulletin.bbs").value;
    platform::LockWait holding;
    // The holder has to own the lock before the run starts, or the run would get the bulletin and
    // the checks below would mean nothing.
    ASSERT_TRUE(holder.lockForAppending(held, holding).ok());

    RecordingLockWaits waits;
    // The run's own file system, apart from the holder's, tells waits about a wait and gives up
    // after 300 ms. With both rounds of the loop the test therefore takes at least 600 ms.
    platform::PosixFileSystem files(waits, 300ms);
    RecordingConsole console;
    platform::PosixTerminal terminal;
    RecordingTerminationGuard termination;
    const auto start = std::chrono::steady_clock::now();
    const int status =
        runProgram(files, terminal, termination, console, RunOptions{.exactlyOnce = exactlyOnce});
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_EQ(status, 70);
    EXPECT_EQ(console.reports, std::vector<std::string>{"Error 70 at pgm-ctr: 575"});
    // The end is told even though the lock was not obtained, so the observer hears one end for its
    // one beginning.
    EXPECT_EQ(waits.told, (std::vector<std::string>{"begins", "ends"}));
    EXPECT_EQ(dir.read("bulletin.bbs"), "Old news\r\n");
    EXPECT_EQ(dir.names(), names);
    // Released only after the checks, so the bulletin stayed locked for the whole run.
    EXPECT_TRUE(holder.close(held).ok());
  }
}

struct VerboseCase {
  const char* name;
  std::string logPath;
  std::string log;
  std::optional<std::string> oldBulletin;
  std::string told;  // the summary up to the bulletin's growth, which the files give
};

// The counts come from the log as written and from the bulletin's size before and after.
TEST(RunDriver, VerboseTellsWhatAGoodRunTookAndHowMuchTheBulletinGrew) {
  // The byte count covers line ends but not a Ctrl-Z or what follows it. "*\r\nNetmail\r\n" is 3 +
  // 9 = 12 bytes, and with a Ctrl-Z after the first line only 3 are left. An unfinished last line
  // counts as a line, and the character device's lines end with a carriage return alone. Control
  // bytes in a file name are shown as question marks.
  for (const VerboseCase& c : {
           VerboseCase{"twoLines", "toss.log", "*\r\nNetmail\r\n", std::nullopt,
                       "parmoden: 2 lines (12 bytes) from toss.log appended to bulletin.bbs"},
           VerboseCase{"oldEndMarkerWrittenOver", "toss.log", "*\r\n", "Old news\r\n\x1a",
                       "parmoden: 1 line (3 bytes) from toss.log appended to bulletin.bbs"},
           VerboseCase{"lastLineWithoutLineEnd", "toss.log", "*\r\nNet", std::nullopt,
                       "parmoden: 2 lines (6 bytes) from toss.log appended to bulletin.bbs"},
           VerboseCase{"ctrlZEndsTheLog", "toss.log", "*\r\n\x1aNetmail\r\n", std::nullopt,
                       "parmoden: 1 line (3 bytes) from toss.log appended to bulletin.bbs"},
           VerboseCase{"emptyLog", "toss.log", "", "Old\r\n",
                       "parmoden: 0 lines (0 bytes) from toss.log appended to bulletin.bbs"},
           VerboseCase{"characterDevice", "/dev/ttyS9", "*\rNet\r", std::nullopt,
                       "parmoden: 2 lines (6 bytes) from /dev/ttyS9 appended to bulletin.bbs"},
           VerboseCase{"controlBytesInTheName", "to\x1b]0;x\x07.log", "*\r\n", std::nullopt,
                       "parmoden: 1 line (3 bytes) from to?]0;x?.log appended to bulletin.bbs"},
       }) {
    MemoryFileSystem files;
    files.files["PARMODEN.CFG"] = configFileText(c.logPath, "bulletin.bbs");
    files.files[c.logPath] = c.log;
    // Being a device only changes what kind is reported; the bytes to read still come from the
    // entry in files set above.
    if (c.logPath.starts_with("/dev/")) files.characterDevices.insert(c.logPath);
    if (c.oldBulletin) files.files["bulletin.bbs"] = *c.oldBulletin;
    const std::size_t oldSize = c.oldBulletin ? c.oldBulletin->size() : 0;
    RecordingConsole console;
    ASSERT_EQ(runInMemory(files, console, RunOptions{.verbose = true}), 0) << c.name;
    // This is the difference in size, not the number of bytes written: a byte that replaces one of
    // the old bulletin's adds nothing to it.
    const std::size_t growth = files.files["bulletin.bbs"].size() - oldSize;
    EXPECT_EQ(console.summaries, std::vector<std::string>{c.told + ", which grew by " +
                                                          std::to_string(growth) + " bytes"})
        << c.name;
    EXPECT_EQ(files.openHandleCount(), 0u) << c.name;
  }
}

TEST(RunDriver, VerboseWithExactlyOnceTellsHowMuchOfTheLogWasSkipped) {
  MemoryFileSystem files;
  files.files["PARMODEN.CFG"] = configFileText("toss.log", "bulletin.bbs");
  files.files["toss.log"] = "*\r\n";
  const RunOptions options{.exactlyOnce = true, .verbose = true};
  RecordingConsole first;
  ASSERT_EQ(runInMemory(files, first, options), 0);
  // The new line goes after the bytes already taken, so the log is now 3 + 9 = 12 bytes long and
  // its first 3 are unchanged.
  files.files["toss.log"] += "Netmail\r\n";
  // There was no bulletin before the first run, so this size is also the growth that the first
  // summary has to tell.
  const std::size_t sizeBefore = files.files["bulletin.bbs"].size();
  RecordingConsole second;
  ASSERT_EQ(runInMemory(files, second, options), 0);
  RecordingConsole third;
  ASSERT_EQ(runInMemory(files, third, options), 0);

  EXPECT_EQ(first.summaries.at(0),
            "parmoden: 1 line (3 bytes) from toss.log appended to bulletin.bbs, which grew by " +
                std::to_string(sizeBefore) +
                " bytes; no byte of the log skipped as already appended");
  // The bulletin's size is read here after the third run. It still gives the second run's growth,
  // because the third run must add nothing.
  EXPECT_EQ(second.summaries.at(0),
            "parmoden: 1 line (9 bytes) from toss.log appended to bulletin.bbs, which grew by " +
                std::to_string(files.files["bulletin.bbs"].size() - sizeBefore) +
                " bytes; the log's first 3 bytes skipped as already appended");
  EXPECT_EQ(third.summaries.at(0),
            "parmoden: 0 lines (0 bytes) from toss.log appended to bulletin.bbs, which grew by 0 "
            "bytes; the log's first 12 bytes skipped as already appended");
}

TEST(RunDriver, OnlyAGoodRunWithVerboseTellsASummary) {
  struct Case {
    const char* name;
    std::string log;
    RunOptions options;
  };
  for (const Case& c :
       {Case{"withoutVerbose", "*\r\n", RunOptions{}},
        Case{"withoutVerboseExactlyOnce", "*\r\n", RunOptions{.exactlyOnce = true}},
        Case{"failedRun", std::string(32751, 'a') + "\r\n", RunOptions{.verbose = true}},
        Case{"failedRunExactlyOnce", std::string(32751, 'a') + "\r\n",
             RunOptions{.exactlyOnce = true, .verbose = true}}}) {
    MemoryFileSystem files;
    files.files["PARMODEN.CFG"] = configFileText("toss.log", "bulletin.bbs");
    files.files["toss.log"] = c.log;
    RecordingConsole console;
    // The status is left aside because the cases mix good and failed runs; the 32751-character
    // line makes the last two fail.
    runInMemory(files, console, c.options);
    EXPECT_TRUE(console.summaries.empty()) << c.name;
  }
}

TEST(RunSummary, CountsTakeTheirPluralAndAnUntoldGrowthIsLeftOut) {
  // Each count is 1, so each noun must be singular. The growth is absent, and its whole clause
  // goes with it instead of reading as zero.
  EXPECT_EQ(summaryLine(RunSummary{.logPath = "a.log",
                                   .bulletinPath = "b.bbs",
                                   .lines = 1,
                                   .logBytes = 1,
                                   .bulletinGrowth = std::nullopt,
                                   .skippedLogBytes = 1}),
            "parmoden: 1 line (1 byte) from a.log appended to b.bbs; the log's first 1 byte "
            "skipped as already appended");
  // Without a skipped count the summary says nothing about skipping, whereas a first run with
  // exactlyOnce says that no byte was skipped.
  EXPECT_EQ(summaryLine(RunSummary{.logPath = "a.log",
                                   .bulletinPath = "b.bbs",
                                   .lines = 2,
                                   .logBytes = 9,
                                   .bulletinGrowth = 40,
                                   .skippedLogBytes = std::nullopt,
                                   .droppedRuns = 3}),
            "parmoden: 2 lines (9 bytes) from a.log appended to b.bbs, which grew by 40 bytes; 3 "
            "older mail runs dropped");
}

}  // namespace
}  // namespace parmoden::run
