// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// Runs under --keep-runs N: after its lines, the bulletin keeps its header and its last N mail
// runs, byte for byte; a failure or a kill at any call leaves a whole bulletin, and the next run
// ends with the same one.

#include "bulletin/bulletin_trim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bulletin_capture.h"
#include "io/open_file_list.h"
#include "memory_file_system.h"
#include "once/exactly_once.h"
#include "once/log_record.h"
#include "run/run_driver.h"
#include "run_fixture.h"

namespace parmoden::testing {
namespace {

using Fault = MemoryFileSystem::Fault;

const std::string kStars(75, '*');

// Runs that earlier runs wrote, in the sample colours "1" to "D" and in the example's colours, and
// one that the sysop typed, indented and with LF line ends.
const std::string kRunInSampleColours =
    "@X07@X01" + kStars + "\r\n" +
    "@X02Quillex @X03Started at @X0421:05:33 @X03 on @X0403-14-96@X03.\r\n" + "@X07@X01" + kStars +
    "\r\n" + "@X02Quillex @X03Ended at @X0421:19:02 @X03on @X0403-14-96@X03.\r\n";
const std::string kRunInOtherColours =
    "@X07@X09" + kStars + "\r\n" +
    "@X0EQuillex @X0BStarted at @X0F03:00:12 @X0B on @X0F03-15-96@X0B.\r\n" +
    "@X0F    @X0EToss/Scan Summary:\r\n" +
    "@X1EQuillex @X1BEnded at @X1F03:10:40 @X1Bon @X1F03-15-96@X1B.\r\n";
const std::string kRunByHand =
    "  Quillex Started at 05:00 on 03-16-96, by hand\n"
    "All quiet.\n";
const std::string kRunAfterTwoSeparators = "@X07@X01" + kStars + "\r\n" + "@X07@X01" + kStars +
                                           "\r\n" +
                                           "@X02Quillex @X03Started at @X0406:30:00 @X03 on "
                                           "@X0403-16-96@X03.\r\n";
// A display shows a code with a lower-case digit as it stands, so its second line starts no run.
const std::string kRunWithAShownCode =
    "@X02Quillex @X03Started at @X0422:00:00 @X03 on @X0403-16-96@X03.\r\n"
    "@X0eQuillex Started at 22:30:00 on 03-16-96.\r\n";
// Runs that failed: inside a row, where the next run's separator goes on in the same line, and
// inside the start line, which still shows a run's start.
const std::string kRunCutInARow =
    "@X02Quillex @X03Started at @X0420:00:00 @X03 on @X0403-13-96@X03.\r\n"
    "@X0F    @X0DNetm";
const std::string kRunCutInItsStart =
    "@X07@X01" + kStars + "\r\n" + "@X02Quillex @X03Started at @X0420:0";
// The sysop's text before the first run: a line that only mentions a start, and a separator that
// a blank line keeps from the first run.
const std::string kHeader = "@X0F Mail on this board\r\n" +
                            std::string("@X07The runs since Quillex Started at noon:\r\n") +
                            "@X07@X09" + kStars + "\r\n" + "\r\n";

const std::vector<std::string> kLogLines = {"*******",
                                            "Quillex Started at 06:00:01 on 03-17-96",
                                            "Toss/Scan Summary:",
                                            "Netmail                                   3         1",
                                            "*******",
                                            "Quillex Ended at 06:02:40 on 03-17-96"};
const std::vector<std::string> kShortLogLines = {"Quillex Started at 07:00:00 on 03-17-96"};

std::string logOf(const std::vector<std::string>& lines) {
  std::string log;
  for (const std::string& line : lines) log += line + "\r\n";
  return log;
}

// What the run itself appends; made when first asked for, after the translator's own constants.
const std::string& newRun() {
  static const std::string text = translated(kLogLines);
  return text;
}
const std::string& newStart() {
  static const std::string text = translated(kShortLogLines);
  return text;
}
const std::string kNewFile =
    std::string("bulletin.bbs") + std::string(bulletin::kNewBulletinSuffix);
const std::string kJournal = std::string("bulletin.bbs") + std::string(once::kJournalSuffix);
const std::string kNewJournal = std::string("bulletin.bbs") + std::string(once::kNewJournalSuffix);

std::string withoutFirstLine(const std::string& text) {
  return text.substr(text.find('\n') + 1);
}

struct Outcome {
  int exitStatus = -1;
  RecordingConsole console;
};

run::RunOptions optionsOf(bool exactlyOnce, std::optional<std::size_t> keepRuns = std::nullopt,
                          bool verbose = false) {
  return run::RunOptions{.exactlyOnce = exactlyOnce, .verbose = verbose, .keepRuns = keepRuns};
}

Outcome runOn(MemoryFileSystem& files, run::RunOptions options) {
  Outcome outcome;
  outcome.exitStatus = runInMemory(files, outcome.console, options);
  return outcome;
}

void placeFiles(MemoryFileSystem& files, const std::optional<std::string>& bulletin,
                const std::string& logText = logOf(kLogLines)) {
  files.files["PARMODEN.CFG"] = configFileText("toss.log", "bulletin.bbs");
  files.files["toss.log"] = logText;
  if (bulletin) files.files["bulletin.bbs"] = *bulletin;
}

struct TrimCase {
  const char* name;
  std::optional<std::string> bulletin;  // nothing: there is none yet
  std::size_t runsKept;
  std::string expected;
  std::size_t runsDropped;
  std::vector<std::string> logLines = kLogLines;
};

std::string droppedClause(std::size_t runs) {
  return "; " + std::to_string(runs) + " older mail run" + (runs == 1 ? "" : "s") + " dropped";
}

TEST(KeepRuns, TheBulletinKeepsItsHeaderAndItsLastRunsByteForByte) {
  const std::string tail(200, 'x');
  const std::vector<TrimCase> cases = {
      {"no bulletin yet", std::nullopt, 1, newRun(), 0},
      {"fewer runs than kept", kRunInSampleColours, 3, kRunInSampleColours + newRun(), 0},
      {"as many runs as kept", kHeader + kRunInSampleColours + kRunInOtherColours, 3,
       kHeader + kRunInSampleColours + kRunInOtherColours + newRun(), 0},
      {"one run more", kHeader + kRunInSampleColours + kRunInOtherColours, 2,
       kHeader + kRunInOtherColours + newRun(), 1},
      {"only the header and the new run", kHeader + kRunInSampleColours + kRunInOtherColours, 1,
       kHeader + newRun(), 2},
      {"no header", kRunInSampleColours + kRunInOtherColours, 1, newRun(), 2},
      {"a header and no run yet", kHeader, 1, kHeader + newRun(), 0},
      {"runs in other colours and by hand",
       kHeader + kRunInOtherColours + kRunByHand + kRunInSampleColours, 3,
       kHeader + kRunByHand + kRunInSampleColours + newRun(), 1},
      {"every separator right before a start goes with its run",
       kHeader + kRunInSampleColours + kRunAfterTwoSeparators, 2,
       kHeader + kRunAfterTwoSeparators + newRun(), 1},
      {"a code a display shows as text starts no run", kRunWithAShownCode + kRunInOtherColours, 3,
       kRunWithAShownCode + kRunInOtherColours + newRun(), 0},
      {"a run cut inside a row keeps the separator that followed it",
       kRunCutInARow + kRunInOtherColours + kRunInSampleColours, 3,
       withoutFirstLine(kRunInOtherColours) + kRunInSampleColours + newRun(), 1},
      {"a run cut inside its start line is a run", kHeader + kRunCutInItsStart + kRunInOtherColours,
       2, kHeader + withoutFirstLine(kRunInOtherColours) + newRun(), 1},
      {"an end marker", kRunInSampleColours + kRunInOtherColours + "\x1a", 2,
       kRunInOtherColours + newRun(), 1},
      {"an end marker with old bytes behind it that the run does not reach",
       kHeader + kRunInSampleColours + kRunInOtherColours + "\x1a" + tail, 2,
       kHeader + kRunInOtherColours + newStart() + tail.substr(newStart().size() - 1), 1,
       kShortLogLines},
      {"most runs dropped",
       kHeader + kRunInSampleColours + kRunInOtherColours + kRunByHand + kRunAfterTwoSeparators +
           kRunInSampleColours + kRunInOtherColours + kRunByHand,
       2, kHeader + kRunByHand + newRun(), 6},
      {"an old end marker far before the end goes with its run",
       kRunInSampleColours + "\x1a" + std::string(300, 'y') + "\r\n" + kRunInOtherColours, 2,
       kRunInOtherColours + newRun(), 1},
  };
  for (bool exactlyOnce : {false, true}) {
    for (const TrimCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (exactlyOnce ? ", with --exactly-once" : ""));
      MemoryFileSystem plain;
      placeFiles(plain, c.bulletin, logOf(c.logLines));
      ASSERT_EQ(runOn(plain, optionsOf(exactlyOnce)).exitStatus, 0);

      MemoryFileSystem files;
      placeFiles(files, c.bulletin, logOf(c.logLines));
      Outcome outcome = runOn(files, optionsOf(exactlyOnce, c.runsKept));
      EXPECT_EQ(outcome.exitStatus, 0);
      EXPECT_TRUE(outcome.console.reports.empty());
      EXPECT_EQ(files.files["bulletin.bbs"], c.expected);
      EXPECT_FALSE(files.files.contains(kNewFile));
      EXPECT_FALSE(files.files.contains(kJournal));
      EXPECT_EQ(files.openHandleCount(), 0u);
      // A bulletin with no run to drop is only read.
      bool dropsNothing = plain.files["bulletin.bbs"] == c.expected;
      EXPECT_EQ(files.callsOf(CallKind::CreateLike), dropsNothing ? 0u : 1u);
      if (!exactlyOnce) {
        EXPECT_EQ(files.callsOf(CallKind::Rename), dropsNothing ? 0u : 1u);
      }

      // --verbose counts the runs that went, which takes reading them; the bulletin is the same.
      MemoryFileSystem counted;
      placeFiles(counted, c.bulletin, logOf(c.logLines));
      Outcome told = runOn(counted, optionsOf(exactlyOnce, c.runsKept, true));
      EXPECT_EQ(told.exitStatus, 0);
      ASSERT_EQ(told.console.summaries.size(), 1u);
      EXPECT_TRUE(told.console.summaries[0].ends_with(droppedClause(c.runsDropped)))
          << told.console.summaries[0];
      EXPECT_EQ(counted.files["bulletin.bbs"], c.expected);
    }
  }
}

// What the bulletin's name leads to after each call of a run, each content once, in turn.
std::vector<std::string> namesContents(MemoryFileSystem& files, run::RunOptions options) {
  std::vector<std::string> held;
  files.afterEachCall = [&](const Call&) {
    auto found = files.files.find("bulletin.bbs");
    std::string now = found == files.files.end() ? "(no file)" : found->second;
    if (held.empty() || held.back() != now) held.push_back(now);
  };
  EXPECT_EQ(runOn(files, options).exitStatus, 0);
  files.afterEachCall = nullptr;
  return held;
}

// The bulletin's name leads to the run's bulletin, old runs and all, until one call puts the
// trimmed one under it whole; the new file is made beside it like it, with its owner, group and
// permissions, which the file system copies from the model. The same where copies between files
// are refused. That the new file is durable before it takes the name is the crash-point test's to
// show.
TEST(KeepRuns, TheBulletinsNameLeadsToTheOldFileUntilTheWholeNewOneTakesIt) {
  for (auto [exactlyOnce, copyRefused] : {std::pair{false, false}, std::pair{true, false},
                                          std::pair{false, true}, std::pair{true, true}}) {
    SCOPED_TRACE(std::string(exactlyOnce ? "with" : "without") + " --exactly-once" +
                 (copyRefused ? ", copies refused" : ""));
    const std::string old = kHeader + kRunInSampleColours + kRunInOtherColours;
    MemoryFileSystem untrimmed;
    placeFiles(untrimmed, old);
    ASSERT_EQ(runOn(untrimmed, optionsOf(exactlyOnce)).exitStatus, 0);
    const std::string withTheRun = untrimmed.files["bulletin.bbs"];

    MemoryFileSystem files;
    placeFiles(files, old);
    if (copyRefused) files.refusedKind = CallKind::CopyRange;
    const std::vector<std::string> held = namesContents(files, optionsOf(exactlyOnce, 1));
    auto lines = std::find(held.begin(), held.end(), withTheRun);
    ASSERT_NE(lines, held.end());
    EXPECT_EQ(std::vector<std::string>(lines, held.end()),
              (std::vector<std::string>{withTheRun, kHeader + newRun()}));
    std::vector<std::string> created;
    for (const Call& call : files.calls) {
      if (call.kind == CallKind::CreateLike) created.push_back(call.path + " like " + call.file);
    }
    EXPECT_EQ(created, std::vector<std::string>{kNewFile + " like bulletin.bbs"});
    EXPECT_FALSE(files.files.contains(kNewFile));
    EXPECT_EQ(files.openHandleCount(), 0u);
  }
}

// A new file that a kill left behind is never read: the trim that drops runs removes it and writes
// its own, and one with nothing to drop leaves the bulletin as the run left it.
TEST(KeepRuns, ANewFileThatAKillLeftBehindIsNeverRead) {
  const std::string old = kHeader + kRunInSampleColours + kRunInOtherColours;
  for (std::size_t runsKept : {1u, 3u}) {
    SCOPED_TRACE("keeping " + std::to_string(runsKept));
    MemoryFileSystem files;
    placeFiles(files, old);
    files.files[kNewFile] = kRunByHand;
    EXPECT_EQ(runOn(files, optionsOf(false, runsKept)).exitStatus, 0);
    EXPECT_EQ(files.files["bulletin.bbs"], runsKept == 1 ? kHeader + newRun() : old + newRun());
    if (runsKept == 1) {
      EXPECT_FALSE(files.files.contains(kNewFile));
    }
    for (const Call& call : files.calls) {
      bool opens = call.kind == CallKind::OpenForReading || call.kind == CallKind::OpenForUpdate ||
                   call.kind == CallKind::OpenStateFile;
      EXPECT_FALSE((opens && call.path == kNewFile) ||
                   (call.kind == CallKind::Read && call.file == kNewFile))
          << nameOf(call.kind);
    }
  }
}

// A reader that opened the bulletin before the trim reads the whole old file to its end; one that
// opens it afterwards reads the new one.
TEST(KeepRuns, AReaderThatHoldsTheOldBulletinOpenReadsItWhole) {
  MemoryFileSystem files;
  const std::string old = kHeader + kRunInSampleColours + kRunInOtherColours;
  placeFiles(files, old);
  platform::Handle reader = files.openForReading("bulletin.bbs").value;
  ASSERT_EQ(runOn(files, optionsOf(false, 1)).exitStatus, 0);
  std::string read(old.size() + newRun().size() + 1, '\0');
  read.resize(files.read(reader, read.data(), read.size()).value);
  EXPECT_TRUE(files.close(reader).ok());
  EXPECT_EQ(read, old + newRun());
  EXPECT_EQ(files.files["bulletin.bbs"], kHeader + newRun());
}

// A rotation during the run put a new file under the name: the trim leaves it and the old file
// alone.
TEST(KeepRuns, ABulletinRotatedAwayDuringTheRunIsLeftAlone) {
  MemoryFileSystem files;
  const std::string old = kRunInSampleColours + kRunInOtherColours;
  files.files["bulletin.bbs"] = old;
  io::OpenFileList openFiles(files);
  bulletin::BulletinWriter writer(files, openFiles);
  writer.openAppend("bulletin.bbs");
  files.replaceUnderHandles("bulletin.bbs", "rotated\r\n");
  bulletin::keepLastMailRuns(files, openFiles, writer, 1);
  EXPECT_EQ(files.files["bulletin.bbs"], "rotated\r\n");
  EXPECT_EQ(files.files["bulletin.bbs" + std::string(MemoryFileSystem::kRemoved)], old);
  EXPECT_EQ(files.callsOf(CallKind::CreateLike), 0u);
}

// A rename over a bulletin with another hard link would leave that name to the old file, which
// no run would append to again: the trim is refused after the run's lines, and a bulletin with
// nothing to drop is only read, as always.
TEST(KeepRuns, ABulletinWithOtherHardLinksIsNeverReplaced) {
  for (bool exactlyOnce : {false, true}) {
    for (std::size_t runsKept : {1u, 3u}) {
      SCOPED_TRACE(std::string(exactlyOnce ? "with" : "without") + " --exactly-once, keeping " +
                   std::to_string(runsKept));
      MemoryFileSystem files;
      placeFiles(files, kHeader + kRunInSampleColours + kRunInOtherColours);
      files.withOtherLinks.insert("bulletin.bbs");
      MemoryFileSystem plain;
      plain.files = files.files;
      ASSERT_EQ(runOn(plain, optionsOf(false)).exitStatus, 0);
      Outcome outcome = runOn(files, optionsOf(exactlyOnce, runsKept));
      const bool drops = runsKept == 1;
      EXPECT_EQ(outcome.exitStatus, drops ? 75 : 0);
      EXPECT_EQ(outcome.console.reports, drops
                                             ? std::vector<std::string>{"Error 75 at pgm-ctr: 1890"}
                                             : std::vector<std::string>{});
      EXPECT_EQ(files.files["bulletin.bbs"], plain.files["bulletin.bbs"]);
      EXPECT_EQ(files.callsOf(CallKind::CreateLike), 0u);
      EXPECT_FALSE(files.files.contains(kNewFile));
    }
  }
}

// Every call of a run with the option fails in turn, on a file system that copies between files and
// on one that refuses to, where the trim reads and writes instead. Until the trim the run makes the
// calls of a run without it, and fails as that one does; a failure in the trim is reported at the
// trim's position and leaves the bulletin as the run left it, with its lines (and, with
// --exactly-once, its record), unless the new bulletin had already taken the old one's name. A
// refused copy is only the sign to read and write.
const std::string kSweepBulletin = kHeader + kRunInSampleColours + kRunInOtherColours;

const std::vector<std::pair<Fault, int>> kFaults = {{Fault::Refuse, 5},
                                                    {Fault::Refuse, 21},
                                                    {Fault::WriteShort, 0},
                                                    {Fault::DeviceErrorOnSuccess, 2}};

struct Sweep {
  bool copyRefused = false;
  std::map<std::string, std::string> before;
  MemoryFileSystem withOption;  // the run under --keep-runs 1
  MemoryFileSystem without;     // the same run without it
  // The 1-based numbers of the trim's first call, of the one that puts the new bulletin under the
  // bulletin's name and of its last call.
  std::size_t trimStart = 0;
  std::size_t renameCall = 0;
  std::size_t trimEnd = 0;
};

// The bulletin that a handle held is named the same before and after a rename over it, and the
// bytes of the journal and the record are left out, since they hold the run's own number.
std::string callKey(const Call& call) {
  std::string file = call.file;
  if (file.ends_with(MemoryFileSystem::kRemoved))
    file.resize(file.size() - MemoryFileSystem::kRemoved.size());
  bool holdsRunNumber = file == kJournal || file == kNewJournal || file == once::kNewRecordName;
  return nameOf(call.kind) + " " + call.path + " " + file + " " +
         (holdsRunNumber ? std::string() : call.bytes);
}

// The trim's calls are those that the run makes besides the calls of the same run without the
// option, which it makes before and after them; the call that puts the trimmed bulletin under the
// bulletin's name is the one after which the name leads to it.
void prepareSweep(Sweep& sweep, bool exactlyOnce, bool copyRefused) {
  sweep.copyRefused = copyRefused;
  MemoryFileSystem& files = sweep.withOption;
  if (copyRefused) files.refusedKind = CallKind::CopyRange;
  placeFiles(files, kSweepBulletin);
  sweep.before = files.files;
  sweep.without.files = sweep.before;
  files.afterEachCall = [&](const Call&) {
    auto bulletin = files.files.find("bulletin.bbs");
    if (sweep.renameCall == 0 && bulletin != files.files.end() &&
        bulletin->second == kHeader + newRun())
      sweep.renameCall = files.callCount;
  };
  ASSERT_EQ(runOn(files, optionsOf(exactlyOnce, 1)).exitStatus, 0);
  files.afterEachCall = nullptr;
  ASSERT_EQ(runOn(sweep.without, optionsOf(exactlyOnce)).exitStatus, 0);
  std::vector<std::string> withOption;
  std::vector<std::string> without;
  for (const Call& call : files.calls) withOption.push_back(callKey(call));
  for (const Call& call : sweep.without.calls) without.push_back(callKey(call));
  ASSERT_GT(withOption.size(), without.size());
  auto [firstOwn, firstShared] =
      std::mismatch(withOption.begin(), withOption.end(), without.begin(), without.end());
  auto [lastOwn, lastShared] =
      std::mismatch(withOption.rbegin(), withOption.rend(), without.rbegin(), without.rend());
  sweep.trimStart = static_cast<std::size_t>(firstOwn - withOption.begin()) + 1;
  sweep.trimEnd = static_cast<std::size_t>(withOption.rend() - lastOwn);
  // The run without the option makes the same calls, less the trim's.
  EXPECT_EQ((firstShared - without.begin()) + (lastShared - without.rbegin()),
            static_cast<std::ptrdiff_t>(without.size()));
  ASSERT_LT(sweep.trimStart, sweep.trimEnd);
  ASSERT_GE(sweep.renameCall, sweep.trimStart);
  ASSERT_LE(sweep.renameCall, sweep.trimEnd);
}

std::optional<once::LogRecord> recordIn(MemoryFileSystem& files) {
  auto found = files.files.find(once::kRecordName);
  if (found == files.files.end()) return std::nullopt;
  std::optional<once::LogRecord> record = once::parseRecord(found->second);
  if (record) record->run = 0;  // differs from run to run
  return record;
}

TEST(KeepRunsSweep, EveryFailingCallLeavesAWholeBulletinWithTheRunsLines) {
  for (auto [exactlyOnce, copyRefused] : {std::pair{false, false}, std::pair{true, false},
                                          std::pair{false, true}, std::pair{true, true}}) {
    Sweep sweep;
    prepareSweep(sweep, exactlyOnce, copyRefused);
    const std::string untrimmed = sweep.without.files["bulletin.bbs"];
    const std::string trimmed = sweep.withOption.files["bulletin.bbs"];
    ASSERT_EQ(trimmed, kHeader + newRun());
    ASSERT_EQ(sweep.withOption.callsOf(CallKind::Write) > sweep.without.callsOf(CallKind::Write),
              copyRefused);
    for (const auto& [fault, code] : kFaults) {
      for (std::size_t callNumber = 1; callNumber <= sweep.withOption.calls.size(); ++callNumber) {
        const Call& call = sweep.withOption.calls[callNumber - 1];
        // A copy refused every time meets no fault of its own.
        if (copyRefused && call.kind == CallKind::CopyRange) continue;
        bool writes = call.kind == CallKind::Write || call.kind == CallKind::CopyRange;
        if (fault == Fault::WriteShort && !writes) continue;
        SCOPED_TRACE(std::string(exactlyOnce ? "with --exactly-once: " : "") +
                     (copyRefused ? "copies refused: " : "") + "fault " +
                     std::to_string(static_cast<int>(fault)) + " at call " +
                     std::to_string(callNumber) + " (" + callKey(call).substr(0, 60) + ")");
        MemoryFileSystem files;
        files.files = sweep.before;
        files.refusedKind = sweep.withOption.refusedKind;
        files.injected = MemoryFileSystem::InjectedFault{callNumber, fault, code};
        Outcome outcome = runOn(files, optionsOf(exactlyOnce, 1));
        EXPECT_EQ(files.openHandleCount(), 0u);
        EXPECT_FALSE(files.files.contains(kNewFile));
        if (callNumber < sweep.trimStart) {
          MemoryFileSystem plain;
          plain.files = sweep.before;
          plain.injected = files.injected;
          Outcome plainOutcome = runOn(plain, optionsOf(exactlyOnce));
          EXPECT_EQ(outcome.console.reports, plainOutcome.console.reports);
          EXPECT_EQ(outcome.exitStatus, plainOutcome.exitStatus);
          // A failure that a run leaves unreported, such as a journal it could not remove, is
          // followed by the trim.
          if (plainOutcome.exitStatus == 0) {
            EXPECT_EQ(files.files["bulletin.bbs"], trimmed);
          } else {
            EXPECT_EQ(files.files, plain.files);
          }
          continue;
        }
        EXPECT_FALSE(files.files.contains(kJournal));
        if (outcome.exitStatus == 0) {
          // A write that takes part of its bytes is followed by one for the rest, a refused copy
          // by reads and writes; a close at the run's end is never reported.
          bool copyRefusedHere = call.kind == CallKind::CopyRange && fault == Fault::Refuse;
          EXPECT_TRUE(fault == Fault::WriteShort || copyRefusedHere || callNumber > sweep.trimEnd);
          EXPECT_EQ(files.files["bulletin.bbs"], trimmed);
          continue;
        }
        EXPECT_LE(callNumber, sweep.trimEnd);
        ASSERT_EQ(outcome.console.reports.size(), 1u);
        EXPECT_EQ(outcome.console.reports[0],
                  "Error " + std::to_string(outcome.exitStatus) + " at pgm-ctr: 1890");
        bool renamed = callNumber > sweep.renameCall ||
                       (callNumber == sweep.renameCall && fault == Fault::DeviceErrorOnSuccess);
        EXPECT_EQ(files.files["bulletin.bbs"], renamed ? trimmed : untrimmed);
        if (exactlyOnce) {
          EXPECT_EQ(recordIn(files), recordIn(sweep.withOption));
        }
      }
    }
  }
}

// A kill at any call, followed by the next run, ends with the bulletin a run alone gives: with
// --exactly-once whatever the kill cut short; without it, after a kill in the trim, over a log
// that brings nothing new. The same where copies are refused.
TEST(KeepRunsKill, AKillAtAnyCallAndTheNextRunLeaveTheKeptRunsAndNoNewFile) {
  for (auto [exactlyOnce, copyRefused] : {std::pair{true, false}, std::pair{false, false},
                                          std::pair{true, true}, std::pair{false, true}}) {
    Sweep sweep;
    prepareSweep(sweep, exactlyOnce, copyRefused);
    const std::string untrimmed = sweep.without.files["bulletin.bbs"];
    const std::string trimmed = sweep.withOption.files["bulletin.bbs"];
    std::size_t firstKill = exactlyOnce ? 1 : sweep.trimStart;
    for (std::size_t callNumber = firstKill; callNumber <= sweep.withOption.calls.size();
         ++callNumber) {
      if (copyRefused && sweep.withOption.calls[callNumber - 1].kind == CallKind::CopyRange)
        continue;
      SCOPED_TRACE(std::string(exactlyOnce ? "with --exactly-once: " : "") +
                   (copyRefused ? "copies refused: " : "") + "killed at call " +
                   std::to_string(callNumber) + " (" +
                   callKey(sweep.withOption.calls[callNumber - 1]).substr(0, 60) + ")");
      MemoryFileSystem files;
      files.files = sweep.before;
      files.refusedKind = sweep.withOption.refusedKind;
      files.injected = MemoryFileSystem::InjectedFault{callNumber, Fault::Kill, 0};
      EXPECT_THROW(runOn(files, optionsOf(exactlyOnce, 1)), MemoryFileSystem::Killed);
      if (callNumber >= sweep.trimStart) {
        const std::string& left = files.files["bulletin.bbs"];
        EXPECT_TRUE(left == untrimmed || left == trimmed);
      }
      files.killed = false;
      files.injected.reset();
      if (!exactlyOnce) files.files["toss.log"] = "";
      Outcome next = runOn(files, optionsOf(exactlyOnce, 1));
      EXPECT_EQ(next.exitStatus, 0);
      EXPECT_EQ(files.files["bulletin.bbs"], trimmed);
      EXPECT_FALSE(files.files.contains(kNewFile));
      EXPECT_FALSE(files.files.contains(kJournal));
    }
  }
}

}  // namespace
}  // namespace parmoden::testing
