// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bulletin/bulletin_trim.h"
#include "check/config_warnings.h"
#include "config/bulletin_config.h"
#include "failure/program_positions.h"
#include "failure/run_error.h"
#include "once/exactly_once.h"
#include "platform/file_probe.h"
#include "platform/file_system.h"
#include "platform/terminal.h"
#include "run/run_driver.h"

namespace parmoden::check {

// A step of the run that failed: its error number and, when a system call refused, which one.
struct StepFailure {
  int errorNumber = 0;
  // "open: Permission denied", or empty; with what stood in the way, when a right was wanting.
  std::string cause;
  failure::RunRule rule = failure::RunRule::None;  // a rule of the run that refused, if one did
  std::string meaning;                             // what the error number means here
  failure::ProgramPosition position = failure::kNoPosition;
};

// What the run's opening steps find about the log, the first that holds in this order; the report
// tells the log by it.
enum class LogKind {
  CannotBeOpened,
  CannotBeRead,  // the end test before the first line fails
  FirstLineCannotBeRead,
  NamedPipe,   // whose opening waits for a program to write it
  LeftUnread,  // another pipe or a device, which a check does not read
  HoldsNoLine,
  CanBeRead,
};

struct LogFinding {
  LogKind kind = LogKind::CanBeRead;
  // What refused the step the kind names: the open, the end test or the first line's read.
  std::optional<StepFailure> failure;
  // When the log is not found: paths that differ from its name only in case.
  std::vector<std::string> caseVariants;
};

// What the run's opening step finds about the bulletin, the first that holds in this order.
enum class BulletinKind {
  IsTheLog,
  // Missing, and its creation finds the name taken although no file opens under it.
  LinkToMissingFile,
  CannotBeCreated,
  CannotBeAppendedTo,
  WouldBeCreated,
  CanBeAppendedTo,
};

struct BulletinFinding {
  BulletinKind kind = BulletinKind::CanBeAppendedTo;
  std::optional<StepFailure> openFailure;
  // When the bulletin is missing: paths that differ from its name only in case.
  std::vector<std::string> caseVariants;
};

// With --exactly-once: where the next run starts in the log, and what it does first.
struct ExactlyOnceFinding {
  // What refuses the journal, or the record, when a run cannot trust it.
  std::optional<StepFailure> journalFailure;
  std::optional<StepFailure> recordFailure;
  std::optional<once::JournalFinding> journal;
  std::optional<once::ResumePoint> resumePoint;
  std::string journalName;
};

// What the rest of the run finds about its lines.
enum class LinesKind {
  NoNewLine,  // so no journal and no record are written
  Appended,   // the journal before them, with --exactly-once
  JournalCannotBeWritten,
  LineStopsTheRun,  // a line after the first that the opening steps read
};

// What the trim of --keep-runs finds.
enum class TrimKind {
  NotReached,      // the run's fresh start failed, which the opening steps had not met
  RunStopsBefore,  // the lines fail, and a run that stops drops nothing
  DropsNone,
  DropsRuns,
  JournalWaits,  // a run that was cut off waits to be put back, which --exactly-once does
  CannotDrop,
};

// With --exactly-once or --keep-runs, once the opening steps go through: the rest of the run,
// taken by the run's own code over the same files, each step even when one before it failed.
struct LaterSteps {
  LinesKind linesKind = LinesKind::NoNewLine;
  TrimKind trimKind = TrimKind::NotReached;
  std::uint64_t linesAppended = 0;
  std::optional<StepFailure> lines;   // the journal (601) or a line (582 to 1845)
  std::optional<StepFailure> record;  // with --exactly-once (1880)
  std::optional<StepFailure> trim;    // with --keep-runs (1890)
  std::optional<bulletin::MailRunsKept> runs;
  std::string journalName;
  std::string recordPath;
  std::string newBulletinName;
};

// What a run would meet in its opening steps, found by taking those steps over files that refuse
// every change.
struct CheckReport {
  config::BulletinConfig values;
  std::size_t valuesRead = 0;
  std::optional<failure::RunError> configFailure;
  std::optional<LogFinding> log;  // both absent when the configuration cannot be read
  std::optional<BulletinFinding> bulletin;
  std::optional<ExactlyOnceFinding> exactlyOnce;
  std::optional<LaterSteps> laterSteps;
  run::RunOptions options;
  bool configIsNamedPipe = false;  // a check does not open it, and so cannot read it
  std::vector<Warning> warnings;
  int firstError = 0;        // the error number a run would report first, or 0
  std::string firstMeaning;  // what it means there
  // Where PARMODEN.CFG was looked for, and names there that differ from it only in case; filled
  // in when it is missing.
  std::string lookedIn;
  std::vector<std::string> caseVariants;

  // The error number a run would stop with; else kWarningsExitStatus when there are warnings.
  int exitStatus() const;
};

// No error number of a run is 1, so a script can tell warnings from errors.
inline constexpr int kWarningsExitStatus = 1;

CheckReport checkConfiguration(platform::FileReader& files, platform::Terminal& terminal,
                               platform::FileProbe& probe, run::RunOptions options = {});

// With a width, for a terminal: the text after the values is wrapped to it at word boundaries.
// What a run would meet comes last, where a screen that scrolled still shows it.
void printReport(const CheckReport& report, std::ostream& out,
                 std::optional<std::size_t> width = std::nullopt);

}  // namespace parmoden::check
