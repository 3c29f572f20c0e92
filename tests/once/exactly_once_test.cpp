// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// A run under --exactly-once: only the log's new lines, and all of a run's lines or none, whatever
// call fails and whatever the log became since the last run.

#include "once/exactly_once.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check/configuration_check.h"
#include "memory_file_system.h"
#include "memory_terminal.h"
#include "once/bulletin_journal.h"
#include "once/log_record.h"
#include "recording_termination_guard.h"
#include "run/run_driver.h"
#include "run_fixture.h"

namespace parmoden::testing {
namespace {

using Fault = MemoryFileSystem::Fault;

const std::string kFirstRun =
    "Quillex Started at 21:05:33 on 03-14-96\r\n"
    "Toss/Scan Summary:\r\n"
    "Netmail                                   3         1         0\r\n"
    "Quillex Ended at 21:19:02 on 03-14-96\r\n";
const std::string kSecondRun =
    "Quillex Started at 06:00:01 on 03-15-96\r\n"
    "Local Sysop Chat                         12         4         0\r\n"
    "Quillex Ended at 06:02:40 on 03-15-96\r\n";
const std::string kOldBulletin =
    "Old news\r\n\x1a"
    "old tail";
const std::string kJournal = std::string("bulletin.bbs") + std::string(once::kJournalSuffix);

struct Outcome {
  int exitStatus = -1;
  RecordingConsole console;
};

Outcome runOn(MemoryFileSystem& files, bool exactlyOnce = true) {
  Outcome outcome;
  outcome.exitStatus = runInMemory(files, outcome.console, run::RunOptions{exactlyOnce});
  return outcome;
}

// Under --exactly-once, with the guard the test reads afterwards.
Outcome runOn(MemoryFileSystem& files, RecordingTerminationGuard& termination) {
  Outcome outcome;
  MemoryTerminal terminal(files);
  outcome.exitStatus = run::runProgram(files, terminal, termination, outcome.console,
                                       run::RunOptions{.exactlyOnce = true});
  return outcome;
}

void placeFiles(MemoryFileSystem& files, const std::string& logText,
                const std::string& bulletin = kOldBulletin) {
  files.files["PARMODEN.CFG"] = configFileText("toss.log", "bulletin.bbs");
  files.files["toss.log"] = logText;
  files.files["bulletin.bbs"] = bulletin;
}

// The lines a plain run gives for a log, appended to an old bulletin.
std::string appended(const std::string& logText, const std::string& bulletin = kOldBulletin) {
  MemoryFileSystem files;
  placeFiles(files, logText, bulletin);
  EXPECT_EQ(runOn(files, false).exitStatus, 0);
  return files.files["bulletin.bbs"];
}

// The record without the number that names the run, which differs from run to run.
std::optional<once::LogRecord> recordIn(MemoryFileSystem& files) {
  auto found = files.files.find(once::kRecordName);
  if (found == files.files.end()) return std::nullopt;
  std::optional<once::LogRecord> record = once::parseRecord(found->second);
  if (record) record->run = 0;
  return record;
}

// The files after a good run over kFirstRun: its lines appended, its record written.
MemoryFileSystem afterAGoodFirstRun() {
  MemoryFileSystem files;
  placeFiles(files, kFirstRun);
  EXPECT_EQ(runOn(files).exitStatus, 0);
  return files;
}

// Kills a run under the option over the files right after the last call that `picked` picks among
// those the same run makes uncut.
void killRightAfter(MemoryFileSystem& files, const std::function<bool(const Call&)>& picked) {
  MemoryFileSystem reference = files;
  reference.calls.clear();
  reference.callCount = 0;
  ASSERT_EQ(runOn(reference).exitStatus, 0);
  for (std::size_t i = 0; i < reference.calls.size(); ++i) {
    if (picked(reference.calls[i]))
      files.injected = MemoryFileSystem::InjectedFault{files.callCount + i + 2, Fault::Kill, 0};
  }
  ASSERT_TRUE(files.injected);
  EXPECT_THROW(runOn(files), MemoryFileSystem::Killed);
  files.killed = false;
  files.injected.reset();
}

TEST(ExactlyOnceFiles, AFileCutShortIsNeverTakenForAWholeOne) {
  const std::string record = once::formatRecord({{1, 2}, 300, 128, 77, 64, 88, 99});
  const std::string journal = once::formatJournal({{1, 3},
                                                   14,
                                                   10,
                                                   std::string("\x1a"
                                                               "old",
                                                               4),
                                                   "/bbs/PARMODEN.POS",
                                                   99});
  ASSERT_TRUE(once::parseRecord(record));
  ASSERT_TRUE(once::parseJournal(journal));
  EXPECT_EQ(once::parseJournal(journal)->oldBytes, std::string("\x1a"
                                                               "old",
                                                               4));
  for (std::size_t length = 0; length < record.size(); ++length)
    EXPECT_FALSE(once::parseRecord(record.substr(0, length))) << length;
  for (std::size_t length = 0; length < journal.size(); ++length)
    EXPECT_FALSE(once::parseJournal(journal.substr(0, length))) << length;
  // Old bytes that do not reach the old end would put the bulletin back wrongly.
  EXPECT_FALSE(once::parseJournal(once::formatJournal({{1, 3}, 14, 10, "old", "/r", 99})));
  EXPECT_FALSE(once::parseRecord(record + "more\n"));
}

TEST(ExactlyOnce, ALogThatGrewGivesOnlyItsNewLinesAndAnotherLogIsReadWhole) {
  struct Case {
    const char* name;
    void (*change)(MemoryFileSystem&);
    std::string linesOf;  // the part of the log whose lines the second run appends
  };
  const std::string grown = kFirstRun + kSecondRun;
  const std::vector<Case> cases = {
      {"unchanged", [](MemoryFileSystem&) {}, ""},
      {"grown", [](MemoryFileSystem& files) { files.files["toss.log"] += kSecondRun; }, kSecondRun},
      {"new file", [](MemoryFileSystem& files) { files.replaceFile("toss.log", kSecondRun); },
       kSecondRun},
      {"new file that begins alike",
       [](MemoryFileSystem& files) { files.replaceFile("toss.log", kFirstRun + kSecondRun); },
       kFirstRun + kSecondRun},
      {"truncated and written again",
       [](MemoryFileSystem& files) { files.files["toss.log"] = kSecondRun; }, kSecondRun},
      {"rewritten in place, longer",
       [](MemoryFileSystem& files) {
         std::string log = kFirstRun + kSecondRun;
         log[kFirstRun.size() - 5] = '3';  // the first run's end line says another time now
         files.files["toss.log"] = log;
       },
       [] {
         std::string log = kFirstRun + kSecondRun;
         log[kFirstRun.size() - 5] = '3';
         return log;
       }()},
      {"cut to its first block",
       [](MemoryFileSystem& files) { files.files["toss.log"].resize(100); },
       kFirstRun.substr(0, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files = afterAGoodFirstRun();
    const std::string afterFirst = files.files["bulletin.bbs"];
    ASSERT_EQ(afterFirst, appended(kFirstRun));
    c.change(files);
    Outcome outcome = runOn(files);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_TRUE(outcome.console.reports.empty());
    EXPECT_EQ(files.files["bulletin.bbs"],
              c.linesOf.empty() ? afterFirst : appended(c.linesOf, afterFirst));
    EXPECT_FALSE(files.files.contains(kJournal));
    EXPECT_EQ(files.openHandleCount(), 0u);
    EXPECT_EQ(grown.size(), kFirstRun.size() + kSecondRun.size());
  }
}

// A run that finds the log cut short or replaced and appends nothing still records it, so that the
// log written again with the same first bytes is read from its start; a run with nothing new
// writes nothing at all.
TEST(ExactlyOnce, ALogFoundChangedWithNoLinesIsRecordedAndAnUnchangedOneIsNot) {
  struct Case {
    const char* name;
    void (*empty)(MemoryFileSystem&);
  };
  const std::vector<Case> cases = {
      {"truncated", [](MemoryFileSystem& files) { files.files["toss.log"].clear(); }},
      {"replaced by an empty file",
       [](MemoryFileSystem& files) { files.replaceFile("toss.log", ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files = afterAGoodFirstRun();
    const std::string afterFirst = files.files["bulletin.bbs"];
    files.calls.clear();
    ASSERT_EQ(runOn(files).exitStatus, 0);
    EXPECT_EQ(files.callsOf(CallKind::Create), 0u) << "a run with nothing new wrote a file";
    EXPECT_EQ(files.callsOf(CallKind::Rename), 0u);
    c.empty(files);
    ASSERT_EQ(runOn(files).exitStatus, 0);
    EXPECT_EQ(files.files["bulletin.bbs"], afterFirst);
    files.files["toss.log"] = kFirstRun + kSecondRun;
    ASSERT_EQ(runOn(files).exitStatus, 0);
    EXPECT_EQ(files.files["bulletin.bbs"], appended(kFirstRun + kSecondRun, afterFirst));
    EXPECT_FALSE(files.files.contains(once::kNewRecordName));
  }
}

// The mail program appends a run's lines to the log after any call of a run: that run appends
// them under its journal or leaves them to the next run, never both, and never without a journal.
TEST(ExactlyOnce, LinesThatReachTheLogDuringARunAreAppendedOnceAfterWhicheverCall) {
  struct Setup {
    const char* name;
    std::string logBefore;  // the log of a good run before the one the lines reach
    std::string logAtStart;
  };
  const std::vector<Setup> setups = {{"behind an earlier run", kFirstRun, kFirstRun},
                                     {"an empty log", "", ""}};
  for (const Setup& setup : setups) {
    MemoryFileSystem start;
    placeFiles(start, setup.logBefore);
    ASSERT_EQ(runOn(start).exitStatus, 0);
    const std::string expected = appended(kSecondRun, start.files["bulletin.bbs"]);
    start.calls.clear();
    start.callCount = 0;
    MemoryFileSystem reference;
    reference.files = start.files;
    ASSERT_EQ(runOn(reference).exitStatus, 0);
    for (std::size_t call = 0; call <= reference.calls.size(); ++call) {
      SCOPED_TRACE(std::string(setup.name) + ": lines appended after call " + std::to_string(call));
      MemoryFileSystem files;
      files.files = start.files;
      files.growth = MemoryFileSystem::Growth{call, "toss.log", kSecondRun};
      ASSERT_EQ(runOn(files).exitStatus, 0);
      bool journalWritten = false;
      for (const Call& made : files.calls) {
        if (made.kind == CallKind::Rename && made.bytes == kJournal) journalWritten = true;
        if (made.kind == CallKind::Write && made.file == "bulletin.bbs") {
          EXPECT_TRUE(journalWritten) << "a line was appended with no journal";
          break;
        }
      }
      files.growth.reset();
      if (files.files["toss.log"].size() == setup.logAtStart.size())
        files.files["toss.log"] += kSecondRun;
      ASSERT_EQ(runOn(files).exitStatus, 0);
      EXPECT_EQ(files.files["bulletin.bbs"], expected);
    }
  }
}

// A CR the first run read as the log's last byte and the LF the mail program wrote after it are
// one line end, as a run over the whole log reads them.
TEST(ExactlyOnce, AnLfThatFollowsTheLastRunsFinalCrBelongsToThatLine) {
  MemoryFileSystem files;
  std::string log = kFirstRun;
  log.pop_back();
  placeFiles(files, log);
  ASSERT_EQ(runOn(files).exitStatus, 0);
  const std::string afterFirst = files.files["bulletin.bbs"];
  files.files["toss.log"] += "\n" + kSecondRun;
  ASSERT_EQ(runOn(files).exitStatus, 0);
  EXPECT_EQ(files.files["bulletin.bbs"], appended(kSecondRun, afterFirst));
}

TEST(ExactlyOnce, RunsOfAnotherConfigurationKeepTheirOwnRecord) {
  MemoryFileSystem files = afterAGoodFirstRun();
  std::optional<once::LogRecord> mine = recordIn(files);
  files.files["toss.log"] += kSecondRun;
  // Another configuration, in a directory of its own, feeds the same bulletin from another log.
  files.files["PARMODEN.CFG"] = configFileText("other.log", "bulletin.bbs");
  files.files["other.log"] = kSecondRun;
  files.files.erase(once::kRecordName);
  ASSERT_EQ(runOn(files).exitStatus, 0);
  EXPECT_NE(recordIn(files), mine);
}

// The journal a run that was killed left behind, written as the run would have written it.
void leaveKilledRun(MemoryFileSystem& files, const std::string& halfRun, std::uint64_t run) {
  platform::Handle handle = files.openForReading("bulletin.bbs").value;
  platform::FileIdentity identity = files.describe(handle).value.identity;
  ASSERT_TRUE(files.close(handle).ok());
  const std::string before = files.files["bulletin.bbs"];
  const std::uint64_t appendStart = before.find('\x1a');
  once::BulletinJournal journal{identity,
                                before.size(),
                                appendStart,
                                before.substr(appendStart),
                                "/bbs/" + std::string(once::kRecordName),
                                run};
  files.files[kJournal] = once::formatJournal(journal);
  files.files["bulletin.bbs"].replace(appendStart, std::string::npos, halfRun);
}

TEST(ExactlyOnce, TheNextRunPutsBackWhatAKilledRunAppendedBeforeItAppends) {
  MemoryFileSystem files;
  placeFiles(files, kFirstRun);
  leaveKilledRun(files, "@X0EQuillex @X0BStarted at @X0F21:0", 42);
  Outcome outcome = runOn(files);
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(files.files["bulletin.bbs"], appended(kFirstRun));
  EXPECT_FALSE(files.files.contains(kJournal));
}

// Also when the bulletin was replaced since, by a trim or a rotation: the run's lines are kept.
TEST(ExactlyOnce, AJournalOfARunThatFinishedIsOnlyRemoved) {
  for (bool replacedSince : {false, true}) {
    SCOPED_TRACE(replacedSince ? "the bulletin replaced since" : "the same bulletin");
    MemoryFileSystem files = afterAGoodFirstRun();
    const std::string afterFirst = files.files["bulletin.bbs"];
    std::optional<once::LogRecord> record = once::parseRecord(files.files[once::kRecordName]);
    ASSERT_TRUE(record);
    // Killed between the record's rename and the journal's removal.
    once::BulletinJournal journal{{99, 99}, 0, 0, "", "/bbs/PARMODEN.POS", record->run};
    if (!replacedSince) {
      platform::Handle handle = files.openForReading("bulletin.bbs").value;
      journal.bulletin = files.describe(handle).value.identity;
      ASSERT_TRUE(files.close(handle).ok());
    }
    files.files[kJournal] = once::formatJournal(journal);
    ASSERT_EQ(runOn(files).exitStatus, 0);
    EXPECT_EQ(files.files["bulletin.bbs"], afterFirst);
    EXPECT_FALSE(files.files.contains(kJournal));
  }
}

// The journal names its run's record by the record's whole path. Another configuration, run from a
// directory of its own, finds the journal of a run that was cut off between its record's rename
// and the journal's removal: it only removes it. Were the record looked for in the finder's own
// directory, the finished run would be put back, and its lines, which its record counts as done,
// lost for good.
TEST(ExactlyOnce, AFinishedRunsJournalIsOnlyRemovedByARunFromAnotherDirectory) {
  const std::string otherLog =
      "Quillex Started at 12:00:00 on 03-15-96\r\n"
      "Quillex Ended at 12:01:00 on 03-15-96\r\n";
  const std::string otherLater = "Quillex Started at 18:00:00 on 03-15-96\r\n";
  for (bool otherRanBefore : {false, true}) {
    SCOPED_TRACE(otherRanBefore ? "the other configuration has a record" : "its first run");
    MemoryFileSystem files = afterAGoodFirstRun();
    files.directories.insert("/other");
    files.files["/other/PARMODEN.CFG"] = configFileText("b.log", "/bbs/bulletin.bbs");
    files.files["/other/b.log"] = otherLog;
    std::string expected = appended(kFirstRun);
    auto runFrom = [&](const std::string& directory, const std::string& newLines) {
      files.currentDirectoryPath = directory;
      EXPECT_EQ(runOn(files).exitStatus, 0);
      files.currentDirectoryPath = std::string(MemoryFileSystem::kHome);
      expected = appended(newLines, expected);
      EXPECT_EQ(files.files["bulletin.bbs"], expected);
    };
    if (otherRanBefore) {
      runFrom("/other", otherLog);
      files.files["/other/b.log"] += otherLater;
    }

    files.files["toss.log"] += kSecondRun;
    killRightAfter(files, [](const Call& call) {
      return call.kind == CallKind::Rename && call.path == once::kNewRecordName;
    });
    ASSERT_TRUE(files.files.contains(kJournal));
    expected = appended(kSecondRun, expected);
    ASSERT_EQ(files.files["bulletin.bbs"], expected);

    runFrom("/other", otherRanBefore ? otherLater : otherLog);
    EXPECT_FALSE(files.files.contains(kJournal));
    runFrom(std::string(MemoryFileSystem::kHome), "");
  }
}

// Two configurations share the bulletin. A's run is killed mid-run; then B's run with --keep-runs
// must not rename a new file over the bulletin that holds A's half lines: with --exactly-once it
// puts them back first, without it the trim is refused. A's next run then appends its lines once.
TEST(ExactlyOnce, ATrimOfAnotherConfigurationNeverTakesAKilledRunsHalfLines) {
  struct Case {
    const char* name;
    run::RunOptions b;
    int bExitStatus;
    std::vector<std::string> bReports;
  };
  const std::vector<Case> cases = {
      {"plain", {.keepRuns = 2}, 70, {"Error 70 at pgm-ctr: 1890"}},
      {"under the option", {.exactlyOnce = true, .keepRuns = 2}, 0, {}},
  };
  const std::string bLog =
      "Quillex Started at 12:00:00 on 03-15-96\r\n"
      "Quillex Ended at 12:01:00 on 03-15-96\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files = afterAGoodFirstRun();
    files.files["toss.log"] += kSecondRun;
    // Killed at the call after its last write to the bulletin: the option writes its lines in
    // bulk, so that is where the bulletin holds them all and nothing counts them as done.
    killRightAfter(files, [](const Call& call) {
      return call.kind == CallKind::Write && call.file == "bulletin.bbs";
    });
    ASSERT_TRUE(files.files.contains(kJournal));
    ASSERT_NE(files.files["bulletin.bbs"].find("06:00:01"), std::string::npos);

    const std::string aConfig = files.files["PARMODEN.CFG"];
    const std::string aRecord = files.files[once::kRecordName];
    files.files["PARMODEN.CFG"] = configFileText("other.log", "bulletin.bbs");
    files.files["other.log"] = bLog;
    files.files.erase(once::kRecordName);
    RecordingConsole bConsole;
    EXPECT_EQ(runInMemory(files, bConsole, c.b), c.bExitStatus);
    EXPECT_EQ(bConsole.reports, c.bReports);

    files.files["PARMODEN.CFG"] = aConfig;
    files.files[once::kRecordName] = aRecord;
    ASSERT_EQ(runOn(files).exitStatus, 0);
    const std::string& bulletin = files.files["bulletin.bbs"];
    EXPECT_TRUE(bulletin.ends_with(appended(kSecondRun, "")));
    std::size_t secondStarts = 0;
    for (std::size_t at = bulletin.find("06:00:01"); at != std::string::npos;
         at = bulletin.find("06:00:01", at + 1))
      ++secondStarts;
    EXPECT_EQ(secondStarts, 1u);
    EXPECT_FALSE(files.files.contains(kJournal));
  }
}

// A record or a journal that is there but cannot be trusted stops the run before it changes
// anything, with the same refusal that --check names the file by; taken as missing, it would have
// the whole log appended again or a killed run's half lines kept.
TEST(ExactlyOnce, ARecordOrJournalThatCannotBeTrustedStopsTheRunBeforeAnythingChanges) {
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
    bool namedPipe;
    std::string report;
    std::string checkLine;
  };
  const std::string record = once::formatRecord({{1, 2}, 300, 128, 77, 64, 88, 99});
  const std::string recordLine = "record PARMODEN.POS: a run stops here, Error ";
  const std::string journalLine = "journal \"bulletin.bbs-journal\": a run stops here, Error ";
  const std::vector<Case> cases = {
      {"record cut short", once::kRecordName, record.substr(0, 40), false,
       "Error 51 at pgm-ctr: 578", recordLine + "51"},
      {"record emptied", once::kRecordName, "", false, "Error 51 at pgm-ctr: 578",
       recordLine + "51"},
      {"record of garbage", once::kRecordName, "garbage\n", false, "Error 51 at pgm-ctr: 578",
       recordLine + "51"},
      {"record a named pipe", once::kRecordName, "", true, "Error 54 at pgm-ctr: 578",
       recordLine + "54"},
      {"journal cut short", kJournal, "parmoden bulletin journal 1\ndevice 1\n", false,
       "Error 51 at pgm-ctr: 578", journalLine + "51"},
      {"journal of garbage", kJournal, std::string("\0\0\0", 3), false, "Error 51 at pgm-ctr: 578",
       journalLine + "51"},
      {"journal a named pipe", kJournal, "", true, "Error 54 at pgm-ctr: 578", journalLine + "54"},
      {"journal of a bulletin since replaced", kJournal,
       once::formatJournal({{99, 99}, 3, 0, "abc", "/bbs/PARMODEN.POS", 5}), false,
       "Error 51 at pgm-ctr: 578", journalLine + "51"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files = afterAGoodFirstRun();
    files.files["toss.log"] += kSecondRun;
    files.files[c.file] = c.bytes;
    if (c.namedPipe) files.pipes.insert(c.file);
    const std::map<std::string, std::string> before = files.files;
    Outcome outcome = runOn(files);
    EXPECT_EQ(outcome.console.reports, std::vector<std::string>{c.report});
    EXPECT_EQ(files.files, before);
    EXPECT_EQ(files.openHandleCount(), 0u);

    MemoryTerminal terminal(files);
    check::CheckReport report =
        check::checkConfiguration(files, terminal, files, run::RunOptions{.exactlyOnce = true});
    EXPECT_EQ(report.exitStatus(), outcome.exitStatus);
    std::ostringstream printed;
    check::printReport(report, printed);
    EXPECT_NE(printed.str().find(c.checkLine), std::string::npos) << printed.str();
  }
}

// A kill at any call, the journal's writing among them, leaves nothing that the next run cannot
// act on: it appends every line once.
TEST(ExactlyOnce, AKillAtAnyCallIsFollowedByARunThatAppendsEveryLineOnce) {
  MemoryFileSystem reference;
  placeFiles(reference, kFirstRun + kSecondRun);
  const std::map<std::string, std::string> before = reference.files;
  ASSERT_EQ(runOn(reference).exitStatus, 0);
  for (std::size_t call = 1; call <= reference.calls.size(); ++call) {
    SCOPED_TRACE("killed at call " + std::to_string(call) + " (" +
                 nameOf(reference.calls[call - 1].kind) + " " + reference.calls[call - 1].path +
                 reference.calls[call - 1].file + ")");
    MemoryFileSystem files;
    files.files = before;
    files.injected = MemoryFileSystem::InjectedFault{call, Fault::Kill, 0};
    EXPECT_THROW(runOn(files), MemoryFileSystem::Killed);
    files.killed = false;
    files.injected.reset();
    Outcome next = runOn(files);
    EXPECT_EQ(next.exitStatus, 0) << (next.console.reports.empty() ? "" : next.console.reports[0]);
    EXPECT_EQ(files.files["bulletin.bbs"], appended(kFirstRun + kSecondRun));
  }
}

// What the signal's handler does with the put-back it holds: the old size and the old bytes back,
// then the journal goes.
void putBackAsTheHandlerDoes(MemoryFileSystem& files, const platform::PutBack& putBack) {
  std::string& bulletin = files.files["bulletin.bbs"];
  bulletin.resize(putBack.oldSize);
  bulletin.replace(putBack.appendStart, putBack.oldBytes.size(), putBack.oldBytes);
  files.files.erase(putBack.journalPath);
}

// A signal that can be caught, right after any call or right before the next: whatever the guard
// holds then puts the bulletin back at once, as it was before the run, and it holds nothing once
// the run has finished, so the next run appends every line once.
TEST(ExactlyOnce, ASignalAtAnyCallPutsBackOnlyARunThatHasNotFinished) {
  MemoryFileSystem reference;
  placeFiles(reference, kFirstRun + kSecondRun);
  const std::map<std::string, std::string> before = reference.files;
  ASSERT_EQ(runOn(reference).exitStatus, 0);
  const std::string expected = appended(kFirstRun + kSecondRun);
  std::size_t putBacks = 0;
  for (std::size_t call = 1; call <= reference.calls.size(); ++call) {
    MemoryFileSystem killed;
    killed.files = before;
    killed.injected = MemoryFileSystem::InjectedFault{call, Fault::Kill, 0};
    RecordingTerminationGuard termination;
    std::optional<platform::PutBack> afterTheCallBefore;
    killed.afterEachCall = [&](const Call&) {
      if (killed.callCount == call - 1) afterTheCallBefore = termination.putBack;
    };
    EXPECT_THROW(runOn(killed, termination), MemoryFileSystem::Killed);
    killed.killed = false;
    killed.injected.reset();
    killed.afterEachCall = nullptr;
    for (const auto& [moment, putBack] : {std::pair{"right after call ", afterTheCallBefore},
                                          std::pair{"right before call ", termination.putBack}}) {
      SCOPED_TRACE(moment + std::to_string(call) + " (" + nameOf(reference.calls[call - 1].kind) +
                   " " + reference.calls[call - 1].path + reference.calls[call - 1].file + ")");
      MemoryFileSystem files = killed;
      if (putBack) {
        ++putBacks;
        putBackAsTheHandlerDoes(files, *putBack);
        EXPECT_EQ(files.files["bulletin.bbs"], kOldBulletin);
      }
      Outcome next = runOn(files);
      EXPECT_EQ(next.exitStatus, 0)
          << (next.console.reports.empty() ? "" : next.console.reports[0]);
      EXPECT_EQ(files.files["bulletin.bbs"], expected);
    }
  }
  EXPECT_GT(putBacks, 0u);
}

// The record of the run that left a journal tells whether that run finished; a record there that
// is not whole cannot tell, and the bulletin is neither put back nor kept.
TEST(ExactlyOnce, AJournalWhoseRecordCannotBeReadStopsTheRun) {
  MemoryFileSystem files;
  placeFiles(files, kFirstRun);
  leaveKilledRun(files, "@X0EQuillex @X0BStarted at @X0F21:0", 42);
  files.files[once::kRecordName] = "parmoden log record 1\n";
  const std::map<std::string, std::string> before = files.files;
  EXPECT_EQ(runOn(files).console.reports, std::vector<std::string>{"Error 51 at pgm-ctr: 578"});
  EXPECT_EQ(files.files, before);
  std::ostringstream printed;
  MemoryTerminal terminal(files);
  check::printReport(
      check::checkConfiguration(files, terminal, files, run::RunOptions{.exactlyOnce = true}),
      printed);
  EXPECT_NE(printed.str().find("journal \"bulletin.bbs-journal\": a run stops here, Error 51"),
            std::string::npos)
      << printed.str();
  EXPECT_NE(printed.str().find("cannot tell whether that run finished"), std::string::npos);
}

TEST(ExactlyOnce, APutBackThatFailsTooLeavesTheJournalAndTheReportOfTheFirstFailure) {
  MemoryFileSystem reference;
  placeFiles(reference, kFirstRun);
  runOn(reference);
  // The run's last write to the bulletin runs out of disk half way.
  std::optional<std::size_t> lastWrite;
  for (std::size_t i = 0; i < reference.calls.size(); ++i)
    if (reference.calls[i].kind == CallKind::Write && reference.calls[i].file == "bulletin.bbs")
      lastWrite = i + 1;
  ASSERT_TRUE(lastWrite);
  MemoryFileSystem files;
  placeFiles(files, kFirstRun);
  files.refusedKind = CallKind::Truncate;
  files.injected = MemoryFileSystem::InjectedFault{*lastWrite, Fault::WriteShort, 0};
  Outcome failed = runOn(files);
  EXPECT_EQ(failed.exitStatus, 61);
  // The item of the first byte it could not write: the plain run reports that item's write alike.
  MemoryFileSystem plain;
  placeFiles(plain, kFirstRun);
  runOn(plain, false);
  std::uint64_t firstUnwritten =
      reference.spanByCall.at(*lastWrite).offset + reference.calls[*lastWrite - 1].bytes.size() / 2;
  std::optional<std::size_t> plainWrite;
  for (std::size_t i = 0; i < plain.calls.size(); ++i)
    if (plain.calls[i].kind == CallKind::Write && plain.spanByCall.at(i + 1).holds(firstUnwritten))
      plainWrite = i + 1;
  ASSERT_TRUE(plainWrite);
  MemoryFileSystem plainFaulty;
  placeFiles(plainFaulty, kFirstRun);
  plainFaulty.injected = MemoryFileSystem::InjectedFault{*plainWrite, Fault::WriteShort, 0};
  EXPECT_EQ(failed.console.reports, runOn(plainFaulty, false).console.reports);
  EXPECT_EQ(failed.console.reports, std::vector<std::string>{"Error 61 at pgm-ctr: 1715"});
  EXPECT_TRUE(files.files.contains(kJournal));
  EXPECT_FALSE(files.files.contains(once::kRecordName));
  files.refusedKind.reset();
  files.injected.reset();
  EXPECT_EQ(runOn(files).exitStatus, 0);
  EXPECT_EQ(files.files["bulletin.bbs"], appended(kFirstRun));
  EXPECT_FALSE(files.files.contains(kJournal));
}

// Every call of a run under the option fails in turn. A failure leaves the bulletin and the record
// as they were, with the journal gone; where the plain run makes the same call, the report is the
// one the plain run gives.
struct SweepSetup {
  const char* name;
  std::string bulletin;
  std::string log;
  bool earlierRun;  // a good run over the log's first part has left its record
};

void prepare(MemoryFileSystem& files, const SweepSetup& setup) {
  placeFiles(files, setup.earlierRun ? kFirstRun : setup.log, setup.bulletin);
  if (setup.earlierRun) {
    EXPECT_EQ(runOn(files).exitStatus, 0);
    files.files["toss.log"] = setup.log;
  }
  files.calls.clear();
  files.writtenByCall.clear();
  files.spanByCall.clear();
  files.callCount = 0;
}

std::string callKey(const Call& call) {
  return nameOf(call.kind) + " " + call.path + " " + call.file + " " + call.bytes;
}

bool isBulletinWrite(const Call& call) {
  return call.kind == CallKind::Write && call.file == "bulletin.bbs";
}

// A call made at an offset of a file, which the option may make with other lengths than the plain
// run: its key with the offset, which the plain run's call at the same place shares.
std::string placedCallKey(const MemoryFileSystem& files, std::size_t callNumber) {
  std::string key = callKey(files.calls[callNumber - 1]);
  auto span = files.spanByCall.find(callNumber);
  return span == files.spanByCall.end() ? key : key + " @" + std::to_string(span->second.offset);
}

// The plain run's write that put the bulletin's byte at this offset there.
std::optional<std::size_t> plainWriteHolding(const MemoryFileSystem& plain, std::uint64_t at) {
  for (std::size_t i = 0; i < plain.calls.size(); ++i) {
    if (isBulletinWrite(plain.calls[i]) && plain.spanByCall.at(i + 1).holds(at)) return i + 1;
  }
  return std::nullopt;
}

// Whether one of the option's calls of that kind on that file took the bytes at this offset: the
// plain run reads a log block of 128 bytes, and the old end a byte, where the option reads more.
bool optionReadHolds(const MemoryFileSystem& once, const Call& call, std::uint64_t at) {
  for (std::size_t i = 0; i < once.calls.size(); ++i) {
    const Call& mine = once.calls[i];
    if (mine.kind == CallKind::Read && mine.file == call.file &&
        once.spanByCall.at(i + 1).holds(at))
      return true;
  }
  return false;
}

// For each call of the run under the option that is not a write to the bulletin, the number of
// the same call at the same place in the plain run (the first such call not matched yet). The plain
// run's calls that none matches must be what the option does in fewer calls: its bulletin writes,
// which the option's writes hold byte for byte, and its reads of the log's blocks and of the old
// end byte by byte, whose bytes one larger read of the option took.
std::vector<std::optional<std::size_t>> matchPlainCalls(const MemoryFileSystem& once,
                                                        const MemoryFileSystem& plain) {
  std::vector<std::optional<std::size_t>> matched(once.calls.size());
  std::vector<bool> plainMatched(plain.calls.size());
  // Not in order: the option reads the log's end before its last write, the plain run after.
  for (std::size_t i = 0; i < once.calls.size(); ++i) {
    if (isBulletinWrite(once.calls[i])) continue;
    std::string key = placedCallKey(once, i + 1);
    for (std::size_t j = 0; j < plain.calls.size(); ++j) {
      if (plainMatched[j] || placedCallKey(plain, j + 1) != key) continue;
      matched[i] = j + 1;
      plainMatched[j] = true;
      break;
    }
  }
  std::string onceBytes;
  std::string plainBytes;
  for (std::size_t i = 0; i < once.calls.size(); ++i)
    if (isBulletinWrite(once.calls[i])) onceBytes += once.calls[i].bytes;
  for (std::size_t j = 0; j < plain.calls.size(); ++j) {
    const Call& call = plain.calls[j];
    if (isBulletinWrite(call)) plainBytes += call.bytes;
    if (plainMatched[j] || isBulletinWrite(call)) continue;
    std::uint64_t at = plain.spanByCall.count(j + 1) ? plain.spanByCall.at(j + 1).offset : 0;
    bool readInBulk = (call.kind == CallKind::Read || call.kind == CallKind::Seek) &&
                      optionReadHolds(once, call, at);
    EXPECT_TRUE(readInBulk) << "the plain run's call " << j + 1 << " (" << callKey(call) << " @"
                            << at << ") is none of the option's";
  }
  EXPECT_EQ(onceBytes, plainBytes);
  return matched;
}

// The plain run's call that fails for the same item as the option's failing call: the same call
// at the same place, or for a write of many items the plain run's write of the first byte the
// option's write could not write (its first, for a refusal or a device error).
std::optional<std::size_t> plainCallFailingAlike(
    const std::vector<std::optional<std::size_t>>& matched, const MemoryFileSystem& once,
    const MemoryFileSystem& faulty, const MemoryFileSystem& plain, std::size_t callNumber) {
  if (!isBulletinWrite(once.calls[callNumber - 1])) return matched[callNumber - 1];
  std::uint64_t at = once.spanByCall.at(callNumber).offset;
  if (auto written = faulty.writtenByCall.find(callNumber); written != faulty.writtenByCall.end())
    at += written->second.size() < once.calls[callNumber - 1].bytes.size() ? written->second.size()
                                                                           : 0;
  return plainWriteHolding(plain, at);
}

const std::vector<std::pair<Fault, int>> kSweepFaults = {{Fault::Refuse, 5},
                                                         {Fault::Refuse, 21},
                                                         {Fault::WriteShort, 0},
                                                         {Fault::DeviceErrorOnSuccess, 2}};

TEST(ExactlyOnceSweep, EveryFailingCallLeavesTheBulletinAndTheRecordAsTheyWere) {
  const std::vector<SweepSetup> setups = {
      {"fresh", kOldBulletin, kFirstRun + kSecondRun, false},
      {"missing bulletin", "", kFirstRun, false},
      {"after an earlier run", kOldBulletin, kFirstRun + kSecondRun, true},
      {"a log cut short after an earlier run", kOldBulletin, "", true},
  };
  for (const SweepSetup& setup : setups) {
    MemoryFileSystem reference;
    prepare(reference, setup);
    if (setup.bulletin.empty()) reference.files.erase("bulletin.bbs");
    const std::map<std::string, std::string> before = reference.files;
    ASSERT_EQ(runOn(reference).exitStatus, 0);
    const std::map<std::string, std::string> after = reference.files;
    std::optional<once::LogRecord> recordAfter = recordIn(reference);

    std::optional<std::vector<std::optional<std::size_t>>> plainCall;
    MemoryFileSystem plain;
    if (!setup.earlierRun) {
      plain.files = before;
      runOn(plain, false);
      plainCall = matchPlainCalls(reference, plain);
    }

    for (const auto& [fault, code] : kSweepFaults) {
      for (std::size_t callNumber = 1; callNumber <= reference.calls.size(); ++callNumber) {
        const Call& call = reference.calls[callNumber - 1];
        if (fault == Fault::WriteShort && call.kind != CallKind::Write) continue;
        SCOPED_TRACE(std::string(setup.name) + ": fault " +
                     std::to_string(static_cast<int>(fault)) + " at call " +
                     std::to_string(callNumber) + " (" + callKey(call) + ")");
        MemoryFileSystem files;
        files.files = before;
        files.injected = MemoryFileSystem::InjectedFault{callNumber, fault, code};
        Outcome outcome = runOn(files);
        EXPECT_EQ(files.openHandleCount(), 0u);
        EXPECT_FALSE(files.files.contains(once::kNewRecordName));
        if (outcome.exitStatus == 0) {
          EXPECT_TRUE(outcome.console.reports.empty());
          EXPECT_EQ(files.files["bulletin.bbs"], after.at("bulletin.bbs"));
          EXPECT_EQ(recordIn(files), recordAfter);
          // A journal left after the run finished names that run, and the next run only removes
          // it.
          if (files.files.contains(kJournal)) {
            files.injected.reset();
            EXPECT_EQ(runOn(files).exitStatus, 0);
            EXPECT_EQ(files.files["bulletin.bbs"], after.at("bulletin.bbs"));
            EXPECT_FALSE(files.files.contains(kJournal));
          }
          continue;
        }
        EXPECT_FALSE(files.files.contains(kJournal));
        ASSERT_EQ(outcome.console.reports.size(), 1u);
        EXPECT_EQ(files.files.count("bulletin.bbs") ? files.files["bulletin.bbs"] : "",
                  before.count("bulletin.bbs") ? before.at("bulletin.bbs") : "");
        auto record = before.find(once::kRecordName);
        if (record == before.end()) {
          EXPECT_FALSE(files.files.contains(once::kRecordName));
        } else {
          EXPECT_EQ(files.files[once::kRecordName], record->second);
        }
        std::optional<std::size_t> plainFailing;
        if (plainCall)
          plainFailing = plainCallFailingAlike(*plainCall, reference, files, plain, callNumber);
        // Every write to the bulletin has its item in the plain run.
        if (plainCall && isBulletinWrite(call)) {
          EXPECT_TRUE(plainFailing);
        }
        if (plainFailing) {
          MemoryFileSystem plainFaulty;
          plainFaulty.files = before;
          plainFaulty.injected = MemoryFileSystem::InjectedFault{*plainFailing, fault, code};
          Outcome plainOutcome = runOn(plainFaulty, false);
          EXPECT_EQ(outcome.console.reports, plainOutcome.console.reports);
          EXPECT_EQ(outcome.exitStatus, plainOutcome.exitStatus);
        }
      }
    }
  }
}

}  // namespace
}  // namespace parmoden::testing
