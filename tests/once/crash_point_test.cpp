// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// A power loss at every call of a run, in the manner of the crash explorers: the run is cut off
// before each of its calls (and once after its last), every state the disk could then hold is
// built from what was synced and what was not (PowerLoss), and the next runs must end as if the
// run had never been cut off: each line of every --exactly-once configuration in the bulletin once,
// in order, and nothing else changed.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bulletin/bulletin_trim.h"
#include "memory_file_system.h"
#include "once/bulletin_journal.h"
#include "once/exactly_once.h"
#include "once/log_record.h"
#include "power_loss.h"
#include "run/run_driver.h"
#include "run_fixture.h"

namespace parmoden::testing {
namespace {

using Fault = MemoryFileSystem::Fault;

// The bulletin lies in a directory of its own, apart from both records, so that each directory's
// sync is seen on its own.
const std::string kBulletin = "/boards/bulletin.bbs";
const std::string kJournal = kBulletin + std::string(once::kJournalSuffix);
const std::string kNewBulletin = kBulletin + std::string(bulletin::kNewBulletinSuffix);
const std::string kOtherDirectory = "/other";

const std::string kOldBulletin =
    "Old news\r\n\x1a"
    "old tail";

std::string mailRun(const std::string& time, const std::string& conference) {
  return "Quillex Started at " + time + " on 03-14-96\r\n" + conference +
         "                          12         4         0\r\n"
         "Quillex Ended at " +
         time + " on 03-14-96\r\n";
}

struct Configuration {
  std::string directory;
  run::RunOptions options;
};

// The second configuration, beside the one under test: its own directory and log, the same
// bulletin, under --exactly-once.
const Configuration kOther{kOtherDirectory, {.exactlyOnce = true}};

int runConfiguration(MemoryFileSystem& files, const Configuration& configuration) {
  files.currentDirectoryPath = configuration.directory;
  RecordingConsole console;
  return runInMemory(files, console, configuration.options);
}

struct Scenario {
  const char* name;
  run::RunOptions options;  // of the configuration under test, in the home directory
  // A run that was killed half-way has left its journal: the run under test's own configuration
  // when it is under --exactly-once, the other one otherwise.
  bool killedRunWaits = false;
  // The killed run is the other configuration's, and the log under test has nothing new: the run
  // under test only puts back and trims.
  bool onlyPutsBack = false;
  // The record's new file cannot be made, as in a current directory the run may not write to:
  // the run fails after its last line and puts the bulletin back.
  bool recordRefused = false;
};

struct Start {
  MemoryFileSystem files;  // what the run under test starts from
  // The same without the run that was killed, as the run under test and the next runs must end.
  MemoryFileSystem intact;
};

// The bulletin holds the old text and a mail run of each configuration; both logs have grown by a
// mail run since.
Start startingFiles(const Scenario& scenario) {
  MemoryFileSystem files;
  files.recordsCalls = false;
  files.directories = {".", "/boards", kOtherDirectory};
  files.files["PARMODEN.CFG"] = configFileText("toss.log", kBulletin);
  files.files["toss.log"] = mailRun("21:05:33", "Netmail");
  files.files[kOtherDirectory + "/PARMODEN.CFG"] = configFileText("a.log", kBulletin);
  files.files[kOtherDirectory + "/a.log"] = mailRun("20:00:00", "Fidonet");
  files.files[kBulletin] = kOldBulletin;
  const Configuration tested{std::string(MemoryFileSystem::kHome), scenario.options};
  EXPECT_EQ(runConfiguration(files, kOther), 0);
  // Untrimmed, so that the run under test has runs to drop.
  Configuration untrimmed = tested;
  untrimmed.options.keepRuns.reset();
  EXPECT_EQ(runConfiguration(files, untrimmed), 0);
  if (!scenario.onlyPutsBack) files.files["toss.log"] += mailRun("06:00:01", "Local Sysop Chat");
  files.files[kOtherDirectory + "/a.log"] += mailRun("06:30:00", "Echomail");
  files.callCount = 0;
  MemoryFileSystem intact = files;
  if (scenario.killedRunWaits) {
    const Configuration& killed =
        scenario.options.exactlyOnce && !scenario.onlyPutsBack ? tested : kOther;
    // Killed right after its first write to the bulletin, which holds lines that are not done.
    files.afterEachCall = [&](const Call& call) {
      if (call.kind == CallKind::Write && call.file == kBulletin && !files.injected)
        files.injected = MemoryFileSystem::InjectedFault{files.callCount + 1, Fault::Kill, 0};
    };
    EXPECT_THROW(runConfiguration(files, killed), MemoryFileSystem::Killed);
    files.afterEachCall = nullptr;
    files.injected.reset();
    files.killed = false;
    EXPECT_TRUE(files.files.contains(kJournal));
    files.callCount = 0;
  }
  return {files, intact};
}

// A record without the number that names the run, which differs from run to run.
std::optional<once::LogRecord> recordIn(const MemoryFileSystem& files, const std::string& name) {
  auto found = files.files.find(name);
  if (found == files.files.end()) return std::nullopt;
  std::optional<once::LogRecord> record = once::parseRecord(found->second);
  if (record) record->run = 0;
  return record;
}

// The names on the disk; a file that a rename took the name of and that a handle still held is
// gone with the power.
std::set<std::string> namesIn(const MemoryFileSystem& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files.files) {
    if (!name.ends_with(MemoryFileSystem::kRemoved)) names.insert(name);
  }
  return names;
}

// The files must be these, byte for byte, but for the run numbers in the records.
void expectSameFiles(const MemoryFileSystem& files, const MemoryFileSystem& expected) {
  EXPECT_EQ(namesIn(files), namesIn(expected));
  for (const auto& [name, bytes] : expected.files) {
    if (!files.files.contains(name) || name.ends_with(MemoryFileSystem::kRemoved)) continue;
    if (name.ends_with(once::kRecordName)) {
      EXPECT_EQ(recordIn(files, name), recordIn(expected, name)) << name;
    } else {
      EXPECT_EQ(files.files.at(name), bytes) << name;
    }
  }
}

// The runs after a power loss: the configuration under test again when it promises each line
// once, then the other configuration, whose log has grown.
void recover(MemoryFileSystem& files, const Configuration& tested) {
  if (tested.options.exactlyOnce) {
    EXPECT_EQ(runConfiguration(files, tested), 0);
  }
  EXPECT_EQ(runConfiguration(files, kOther), 0);
}

// What the runs after a plain run may end with: the plain run promises nothing of its own lines,
// so it may have been cut off after any of its calls; the other configuration's lines are each
// there once.
std::vector<MemoryFileSystem> endingsAfterAPlainRun(const MemoryFileSystem& start,
                                                    const Configuration& tested) {
  std::vector<std::map<std::string, std::string>> afterEachCall = {start.files};
  MemoryFileSystem files = start;
  files.afterEachCall = [&](const Call&) { afterEachCall.push_back(files.files); };
  EXPECT_EQ(runConfiguration(files, tested), 0);
  files.afterEachCall = nullptr;
  std::vector<MemoryFileSystem> endings;
  for (const auto& state : afterEachCall) {
    MemoryFileSystem ending = start;
    ending.files = state;
    recover(ending, tested);
    endings.push_back(std::move(ending));
  }
  return endings;
}

bool sameFiles(const MemoryFileSystem& files, const MemoryFileSystem& expected) {
  if (namesIn(files) != namesIn(expected)) return false;
  for (const auto& [name, bytes] : expected.files) {
    if (name.ends_with(MemoryFileSystem::kRemoved)) continue;
    if (name.ends_with(once::kRecordName) ? recordIn(files, name) != recordIn(expected, name)
                                          : files.files.at(name) != bytes)
      return false;
  }
  return true;
}

bool changesTheDisk(const Call& call) {
  return call.mayChangeFiles() || call.kind == CallKind::Sync ||
         call.kind == CallKind::SyncDirectory;
}

const std::vector<Scenario> kScenarios = {
    {"--exactly-once", {.exactlyOnce = true}},
    {"--exactly-once --keep-runs 2", {.exactlyOnce = true, .keepRuns = 2}},
    {"--keep-runs 2", {.keepRuns = 2}},
    {"--exactly-once after a killed run", {.exactlyOnce = true}, true},
    {"--exactly-once --keep-runs 2 after a killed run", {.exactlyOnce = true, .keepRuns = 2}, true},
    {"--keep-runs 2 after a killed run of the other configuration", {.keepRuns = 2}, true},
    {"--exactly-once --keep-runs 1, putting back the other configuration's killed run",
     {.exactlyOnce = true, .keepRuns = 1},
     true,
     true},
    {.name = "--exactly-once, failing and putting back",
     .options = {.exactlyOnce = true},
     .recordRefused = true},
    {.name = "--exactly-once --keep-runs 2, failing and putting back",
     .options = {.exactlyOnce = true, .keepRuns = 2},
     .recordRefused = true},
};

TEST(CrashPoints, APowerLossAtAnyCallAndTheNextRunsLeaveEachLineOnce) {
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    const Configuration tested{std::string(MemoryFileSystem::kHome), scenario.options};
    const Start begun = startingFiles(scenario);
    const MemoryFileSystem& start = begun.files;

    MemoryFileSystem whole = start;
    whole.recordsCalls = true;
    if (scenario.recordRefused) whole.directories.erase(".");
    // The run that fails, and a plain trim beside a waiting journal, which is refused.
    const int status = runConfiguration(whole, tested);
    const std::size_t calls = whole.callCount;
    // What the runs give when nothing is cut off and no run was killed.
    MemoryFileSystem reference = begun.intact;
    ASSERT_EQ(runConfiguration(reference, tested), 0);
    recover(reference, tested);
    std::vector<MemoryFileSystem> endings;
    if (!tested.options.exactlyOnce) endings = endingsAfterAPlainRun(begun.intact, tested);

    std::size_t statesTried = 0;
    // A cut before a call that changes nothing, such as a read, leaves the states the cut before
    // it left: each state is tried once.
    std::set<std::map<std::string, std::pair<std::string, std::uint64_t>>> tried;
    // Cut off before each call, and once after the last.
    for (std::size_t cut = 1; cut <= calls + 1; ++cut) {
      // A cut right after a call that changed nothing on the disk leaves what the cut before
      // that call left.
      if (cut >= 2 && !changesTheDisk(whole.calls[cut - 2])) continue;
      MemoryFileSystem files = start;
      if (scenario.recordRefused) files.directories.erase(".");
      std::vector<PowerLoss::State> states;
      {
        PowerLoss loss(files);
        if (cut <= calls) {
          // A kill inside the put-back after a failure is not seen by the run, which ends as
          // it would have: every call after it changes nothing.
          files.injected = MemoryFileSystem::InjectedFault{cut, Fault::Kill, 0};
          try {
            runConfiguration(files, tested);
          } catch (const MemoryFileSystem::Killed&) {
          }
          EXPECT_TRUE(files.killed);
        } else {
          EXPECT_EQ(runConfiguration(files, tested), status);
        }
        states = loss.states();
      }
      for (const PowerLoss::State& state : states) {
        std::map<std::string, std::pair<std::string, std::uint64_t>> disk;
        for (const auto& [name, file] : state.disk) disk[name] = {file.bytes, file.inode};
        if (!tried.insert(std::move(disk)).second) continue;
        SCOPED_TRACE("cut off before call " + std::to_string(cut) + " of " + std::to_string(calls) +
                     ", then a power loss: " + state.name);
        MemoryFileSystem after;
        after.recordsCalls = false;
        after.directories = start.directories;
        after.restoreAfterPowerLoss(state.disk, state.inodesUsed);
        recover(after, tested);
        ++statesTried;
        EXPECT_FALSE(after.files.contains(kJournal));
        if (tested.options.exactlyOnce) {
          expectSameFiles(after, reference);
          continue;
        }
        // The plain run's new file may stay until the next trim.
        after.files.erase(kNewBulletin);
        bool known = std::any_of(endings.begin(), endings.end(), [&](const MemoryFileSystem& e) {
          MemoryFileSystem ending = e;
          ending.files.erase(kNewBulletin);
          return sameFiles(after, ending);
        });
        EXPECT_TRUE(known) << "bulletin:\n" << after.files[kBulletin];
      }
    }
    EXPECT_GE(statesTried, 8u);
  }
}

}  // namespace
}  // namespace parmoden::testing
