// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "check/configuration_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <set>
#include <sstream>
#include <string_view>

#include "check/error_meaning.h"
#include "check/number_text.h"
#include "check/visible_bytes.h"
#include "check/wrapped_text.h"
#include "failure/failure_report.h"
#include "failure/os_error_map.h"
#include "failure/program_positions.h"
#include "io/bounded_text.h"
#include "io/control_bytes.h"
#include "io/file_path.h"
#include "platform/dry_run_file_system.h"
#include "run/run_driver.h"

namespace parmoden::check {
namespace {

constexpr int kFieldNameWidth = 22;

std::string longestStringText() {
  return withThousandsSeparators(io::kMaxStringLength) + " bytes";
}

void addWarningInItsPlace(std::vector<Warning>& warnings, Warning warning) {
  auto place = std::upper_bound(warnings.begin(), warnings.end(), warning,
                                [](const Warning& a, const Warning& b) { return a.kind < b.kind; });
  warnings.insert(place, std::move(warning));
}

// The directory a name too long to look up is in exists all the same; the number (76) says
// "path not found" for both.
std::string meaningOf(const failure::RunError& error) {
  if (error.cause().systemError == ENAMETOOLONG)
    return "the name is too long: a name in a path may have at most 255 bytes, and a whole path "
           "at most 4,095";
  return errorMeaning(error.errorNumber());
}

StepFailure stepFailureOf(const failure::RunError& error, const std::string& holder = {}) {
  StepFailure failure{
      error.errorNumber(), {}, error.rule(), meaningOf(error), error.programPosition()};
  if (error.cause().call != platform::SystemCall::None) {
    failure.cause =
        std::string(error.cause().callName()) + ": " + std::strerror(error.cause().systemError);
  }
  if (error.cause().rule != platform::OpenRule::None) {
    failure.cause += "; " + std::string(platform::openRuleText(error.cause().rule));
  }
  if (!holder.empty()) failure.cause += (failure.cause.empty() ? "" : "; ") + holder;
  return failure;
}

// Takes one step of the run and keeps its failure, with what stood in the way when a right was
// wanting; the first failure is the run's exit status.
template <typename Step>
std::optional<StepFailure> attempt(CheckReport& report, platform::DryRunFileSystem& dryRun,
                                   Step&& step) {
  static_cast<void>(dryRun.takeRefusalHolder());
  try {
    step();
    return std::nullopt;
  } catch (const failure::RunError& error) {
    StepFailure failure = stepFailureOf(error, dryRun.takeRefusalHolder());
    if (report.firstError == 0) {
      report.firstError = error.errorNumber();
      report.firstMeaning = failure.meaning;
    }
    return failure;
  }
}

// The name the run would open, when it is a file's name at all.
std::optional<std::string> openedName(const std::string& path) {
  try {
    return io::preparePath(path).name;
  } catch (const failure::RunError&) {
    return std::nullopt;
  }
}

bool contains(const std::set<std::string>& names, const std::string& path) {
  std::optional<std::string> name = openedName(path);
  return name && names.contains(*name);
}

// A check never opens a pipe, so the values a run would read from it are not known; a run waits
// for a program to write them.
void setAsideNamedPipe(CheckReport& report) {
  report.configFailure.reset();
  report.firstError = 0;
  report.valuesRead = 0;
  report.configIsNamedPipe = true;
  addWarningInItsPlace(
      report.warnings,
      {WarningKind::ConfigIsANamedPipe,
       std::string(config::kConfigFileName) +
           " is a named pipe, which a check does not open: a run waits in its opening (at " +
           std::to_string(failure::position::kOpenConfig) +
           "), with no time limit, until a program opens the pipe to write into it, and reads the "
           "fifteen values from what that program writes; make " +
           config::kConfigFileName + " a plain file with CR LF line ends"});
}

void readConfiguration(run::RunSteps& steps, CheckReport& report, ConfigWarnings& warnings) {
  config::ConfigObserver observer = warnings.observer();
  auto seeValue = observer.valueRead;
  observer.valueRead = [&report, seeValue](std::size_t index, const config::ConfigValue& value) {
    report.values.*config::kConfigFields[index].member = value.text;
    report.valuesRead = index + 1;
    seeValue(index, value);
  };
  try {
    steps.readConfiguration(observer);
  } catch (const failure::RunError& error) {
    report.configFailure = error;
    report.firstError = error.errorNumber();
  }
}

void warnAboutLogLineEnds(const std::string& firstLine, bool endedByCarriageReturn,
                          std::vector<Warning>& warnings) {
  std::size_t lineFeeds =
      static_cast<std::size_t>(std::count(firstLine.begin(), firstLine.end(), io::kLineFeed));
  if (lineFeeds > 0) {
    warnings.push_back(
        {WarningKind::LogLineFeedLineEnds,
         "the log's first line holds " + std::to_string(lineFeeds) +
             " LF byte(s) without a CR: only a CR ends a log line, so a log with LF line ends "
             "gives one bulletin row for the whole log, and a run stops with Error " +
             std::to_string(failure::error_number::kStringTooLong) + " at " +
             std::to_string(failure::position::kReadLine) + " once that is longer than " +
             longestStringText() + "; have the log written with CR LF line ends"});
  } else if (!endedByCarriageReturn) {
    warnings.push_back({WarningKind::LogWithoutLineEnd,
                        "the log has no line end at all: a run gives it one bulletin row; "
                        "have the log written with CR LF line ends"});
  }
}

// The check never opens a pipe, so it cannot meet the wait that a run's opening of one makes.
void warnAboutNamedPipe(std::vector<Warning>& warnings) {
  warnings.push_back({WarningKind::LogIsANamedPipe,
                      "the log is a named pipe: a run waits in its opening (at " +
                          std::to_string(failure::position::kOpenLog) +
                          "), with no time limit, until a program opens the pipe to write the log, "
                          "and reads it until that program closes it; see that the mail program "
                          "writes to it when parmoden runs"});
}

bool isNamedPipe(const log::LogReader& logReader) {
  return logReader.file() && logReader.file()->kind == platform::DeviceKind::Pipe;
}

bool notFound(const std::optional<StepFailure>& failure) {
  return failure &&
         (failure->errorNumber == failure::mapOsError(platform::os_error::kFileNotFound) ||
          failure->errorNumber == failure::mapOsError(platform::os_error::kPathNotFound));
}

std::vector<std::string> caseVariantsOf(const std::string& path, platform::FileProbe& probe) {
  std::optional<std::string> name = openedName(path);
  return name ? probe.namesDifferingOnlyInCase(*name) : std::vector<std::string>{};
}

void warnAboutBulletinInAnotherCase(const std::string& bulletinPath,
                                    const std::vector<std::string>& variants,
                                    std::vector<Warning>& warnings) {
  for (const std::string& variant : variants) {
    addWarningInItsPlace(
        warnings,
        {WarningKind::BulletinNameInAnotherCase,
         "value 2 bulletinPath " + quotedVisible(bulletinPath) + " names no file, but " +
             quotedVisible(variant) +
             " differs from it only in case: names are case-sensitive, so a run does not append "
             "to that one; write " +
             quotedVisible(variant) + " on line 2 if it is the bulletin"});
  }
}

// The first line is read as the run reads it, so that its line ends can be told.
std::optional<StepFailure> readFirstLine(run::RunSteps& steps, platform::DryRunFileSystem& dryRun,
                                         CheckReport& report) {
  std::string firstLine;
  std::optional<StepFailure> failure =
      attempt(report, dryRun, [&] { firstLine = steps.readLogLine(); });
  if (!failure)
    warnAboutLogLineEnds(firstLine, steps.log().lineEndedByCarriageReturn(), report.warnings);
  return failure;
}

// The log opened: the end test and the first line, as the run takes them.
LogFinding readLogStart(run::RunSteps& steps, platform::DryRunFileSystem& dryRun,
                        CheckReport& report) {
  bool empty = false;
  std::optional<StepFailure> readFailure =
      attempt(report, dryRun, [&] { empty = steps.logAtEnd(); });
  const bool leftUnread = contains(dryRun.leftUnread(), report.values.logPath);
  const bool namedPipe = leftUnread && isNamedPipe(steps.log());
  if (namedPipe) warnAboutNamedPipe(report.warnings);
  if (readFailure) return {LogKind::CannotBeRead, readFailure, {}};
  if (!empty) {
    std::optional<StepFailure> lineFailure = readFirstLine(steps, dryRun, report);
    if (lineFailure) return {LogKind::FirstLineCannotBeRead, lineFailure, {}};
  }
  if (namedPipe) return {LogKind::NamedPipe, std::nullopt, {}};
  if (leftUnread) return {LogKind::LeftUnread, std::nullopt, {}};
  return {empty ? LogKind::HoldsNoLine : LogKind::CanBeRead, std::nullopt, {}};
}

// The system code of the creation the dry run refused under the bulletin's name, if it did.
std::optional<int> refusedCreationOf(const platform::DryRunFileSystem& dryRun,
                                     const std::string& path) {
  std::optional<std::string> name = openedName(path);
  if (!name) return std::nullopt;
  auto refusal = dryRun.refusedCreations().find(*name);
  if (refusal == dryRun.refusedCreations().end()) return std::nullopt;
  return refusal->second;
}

// A name that misses only by case, as a setup moved from DOS often has it: the file that is there
// is named.
void findBulletinCaseVariants(const std::string& path, platform::FileProbe& probe,
                              BulletinFinding& bulletin, std::vector<Warning>& warnings) {
  bulletin.caseVariants = caseVariantsOf(path, probe);
  warnAboutBulletinInAnotherCase(path, bulletin.caseVariants, warnings);
}

// A creation that finds the name taken, where no file opened under it, met a link to nowhere.
BulletinKind bulletinKindOf(const std::optional<StepFailure>& openFailure, bool created,
                            std::optional<int> refusedCreation) {
  if (!openFailure) return created ? BulletinKind::WouldBeCreated : BulletinKind::CanBeAppendedTo;
  if (openFailure->rule == failure::RunRule::BulletinIsTheLog) return BulletinKind::IsTheLog;
  if (!refusedCreation) return BulletinKind::CannotBeAppendedTo;
  return refusedCreation == platform::os_error::kFileExists ? BulletinKind::LinkToMissingFile
                                                            : BulletinKind::CannotBeCreated;
}

BulletinFinding openBulletin(run::RunSteps& steps, platform::DryRunFileSystem& dryRun,
                             platform::FileProbe& probe, CheckReport& report) {
  const std::string& path = report.values.bulletinPath;
  BulletinFinding bulletin;
  bulletin.openFailure = attempt(report, dryRun, [&] { steps.openBulletin(path); });
  const bool created = contains(dryRun.created(), path);
  std::optional<int> refusedCreation;
  if (bulletin.openFailure) refusedCreation = refusedCreationOf(dryRun, path);
  bulletin.kind = bulletinKindOf(bulletin.openFailure, created, refusedCreation);
  const bool missing = created || refusedCreation || notFound(bulletin.openFailure);
  if (missing && refusedCreation != platform::os_error::kFileExists)
    findBulletinCaseVariants(path, probe, bulletin, report.warnings);
  return bulletin;
}

// The run's step behind the bulletin's opening, looked at without its changes.
ExactlyOnceFinding findExactlyOnce(run::RunSteps& steps, platform::DryRunFileSystem& dryRun,
                                   CheckReport& report, bool logOpened) {
  ExactlyOnceFinding finding;
  finding.journalName = once::journalNameOf(steps.bulletin());
  finding.journalFailure = attempt(report, dryRun, [&] { finding.journal = steps.findJournal(); });
  if (!logOpened) return finding;
  finding.recordFailure =
      attempt(report, dryRun, [&] { finding.resumePoint = steps.findResumePoint(); });
  return finding;
}

// The run's opening steps, in the run's order; each is taken even when an earlier one failed, so
// that one check tells every problem.
void takeOpeningSteps(run::RunSteps& steps, platform::DryRunFileSystem& dryRun,
                      platform::FileProbe& probe, CheckReport& report, run::RunOptions options) {
  std::optional<StepFailure> logOpenFailure =
      attempt(report, dryRun, [&] { steps.openLog(report.values.logPath); });
  BulletinFinding bulletin = openBulletin(steps, dryRun, probe, report);
  if (options.exactlyOnce && !bulletin.openFailure)
    report.exactlyOnce = findExactlyOnce(steps, dryRun, report, !logOpenFailure);
  report.log = logOpenFailure ? LogFinding{LogKind::CannotBeOpened, logOpenFailure, {}}
                              : readLogStart(steps, dryRun, report);
  report.bulletin = bulletin;
}

// Not a pipe or a device, which the check leaves unread.
bool readByTheCheck(const LogFinding& finding) {
  return finding.kind != LogKind::NamedPipe && finding.kind != LogKind::LeftUnread;
}

// The log's name that misses only by case; the bulletin's is looked for where it is opened.
void findLogCaseVariants(CheckReport& report, platform::FileProbe& probe) {
  if (report.log && report.log->kind == LogKind::CannotBeOpened && notFound(report.log->failure))
    report.log->caseVariants = caseVariantsOf(report.values.logPath, probe);
}

LinesKind linesKindOf(const LaterSteps& later) {
  if (!later.lines) return later.linesAppended == 0 ? LinesKind::NoNewLine : LinesKind::Appended;
  return later.lines->position == failure::position::kWriteJournal
             ? LinesKind::JournalCannotBeWritten
             : LinesKind::LineStopsTheRun;
}

TrimKind trimKindOf(const LaterSteps& later) {
  if (later.runs && later.lines) return TrimKind::RunStopsBefore;
  if (later.runs)
    return later.runs->dropped.value_or(0) == 0 ? TrimKind::DropsNone : TrimKind::DropsRuns;
  if (!later.trim) return TrimKind::NotReached;
  return later.trim->rule == failure::RunRule::JournalWaits ? TrimKind::JournalWaits
                                                            : TrimKind::CannotDrop;
}

// The rest of the run, from a fresh start over the same files, as the run takes it: a cut-off run
// is put back and the lines are appended in memory, so that the record and the trim see what they
// would see.
LaterSteps takeLaterSteps(platform::DryRunFileSystem& dryRun, platform::DryRunTerminal& terminal,
                          CheckReport& report, run::RunOptions options) {
  LaterSteps later;
  platform::DryRunTerminationGuard termination;
  run::RunSteps steps(dryRun, terminal, termination, options);
  try {
    const config::BulletinConfig config = steps.readConfiguration();
    steps.openLog(config.logPath);
    steps.openBulletin(config.bulletinPath);
    // The run's own first step under the option: a cut-off run is put back, in memory.
    if (options.exactlyOnce) steps.resumeLog();
    later.journalName = once::journalNameOf(steps.bulletin());
    later.recordPath = dryRun.workingDirectory().value + "/" + once::kRecordName;
    later.newBulletinName = bulletin::newBulletinNameOf(steps.bulletin().name());
    later.lines = attempt(report, dryRun, [&] { steps.translateLog(config); });
    later.linesAppended = steps.linesTranslated();
    if (options.exactlyOnce) later.record = attempt(report, dryRun, [&] { steps.finishRun(); });
    if (options.keepRuns) {
      later.trim = attempt(report, dryRun, [&] {
        later.runs = steps.keepLastRuns(*options.keepRuns, bulletin::DroppedRuns::Counted);
      });
      platform::OsResult<std::string> behind = dryRun.pathPastLinks(steps.bulletin().name());
      if (behind.ok()) later.newBulletinName = bulletin::newBulletinNameOf(behind.value);
    }
  } catch (const failure::RunError&) {
    // The opening steps went through a moment ago; what changed since is the next run's to meet.
  }
  steps.endRun();
  later.linesKind = linesKindOf(later);
  later.trimKind = trimKindOf(later);
  return later;
}

bool configFileMissing(const failure::RunError& error) {
  return error.programPosition() == failure::position::kOpenConfig &&
         error.errorNumber() == failure::mapOsError(platform::os_error::kFileNotFound);
}

std::string errorText(int errorNumber) {
  return "Error " + std::to_string(errorNumber) + ": " + errorMeaning(errorNumber);
}

std::string failureText(const StepFailure& failure) {
  std::string text = "Error " + std::to_string(failure.errorNumber) + ": " + failure.meaning;
  if (!failure.cause.empty()) text += " (" + failure.cause + ")";
  return text;
}

void printValues(const CheckReport& report, std::ostream& out) {
  out << config::kConfigFileName << " in the current directory";
  if (report.configIsNamedPipe) {
    out << ": a named pipe, not read\n";
    return;
  }
  if (report.valuesRead == 0) {
    out << '\n';
    return;
  }
  out << ":\n";
  for (std::size_t index = 0; index < config::kConfigFields.size(); ++index) {
    const config::ConfigField& field = config::kConfigFields[index];
    out << std::setw(4) << index + 1 << "  " << std::left << std::setw(kFieldNameWidth)
        << field.name << std::right;
    if (index < report.valuesRead) {
      out << quotedVisible(report.values.*field.member) << '\n';
    } else {
      out << "(not read)\n";
    }
  }
}

std::string valueName(std::size_t index) {
  return "value " + std::to_string(index + 1) + ", " +
         std::string(config::kConfigFields[index].name);
}

void printConfigFailure(const CheckReport& report, std::ostream& out) {
  const failure::RunError& error = *report.configFailure;
  out << "\nThe configuration cannot be read: " << failureText(stepFailureOf(error)) << ".\n";
  if (report.valuesRead < config::kConfigFields.size()) {
    if (error.errorNumber() == failure::error_number::kNothingLeftToRead) {
      out << "Nothing is left to read where " << valueName(report.valuesRead)
          << ", should begin.\n";
    } else if (error.errorNumber() == failure::error_number::kStringTooLong) {
      out << "The " << valueName(report.valuesRead) << ", is longer than " << longestStringText()
          << ".\n";
    }
  }
  if (!report.lookedIn.empty()) {
    out << "It was looked for in " << report.lookedIn << ".\n";
    for (const std::string& variant : report.caseVariants) {
      out << "There is " << quotedVisible(variant)
          << ", but names are case-sensitive: rename it to " << config::kConfigFileName << ".\n";
    }
  }
  out << "A run reports: " << failure::reportText(error) << '\n';
}

void printLog(const std::string& logPath, const LogFinding& finding, std::ostream& out) {
  out << "\nLog " << quotedVisible(logPath) << ": ";
  switch (finding.kind) {
    case LogKind::CannotBeOpened:
      out << "cannot be opened for reading, " << failureText(*finding.failure) << '\n';
      for (const std::string& variant : finding.caseVariants) {
        out << "There is " << quotedVisible(variant)
            << ", but names are case-sensitive: write that on line 1 if it is the log.\n";
      }
      return;
    case LogKind::CannotBeRead:
      out << "opens, but cannot be read, " << failureText(*finding.failure) << '\n';
      return;
    case LogKind::FirstLineCannotBeRead:
      out << "opens, but its first line cannot be read, " << failureText(*finding.failure) << '\n';
      return;
    case LogKind::NamedPipe:
      out << "is a named pipe, which a check does not open; a run waits here until a program "
             "writes to it\n";
      return;
    case LogKind::LeftUnread:
      out << "opens; it is a pipe or a device, which a check does not read\n";
      return;
    case LogKind::HoldsNoLine:
      out << "exists and can be read, but holds no line to translate\n";
      return;
    case LogKind::CanBeRead:
      out << "exists and can be read\n";
      return;
  }
}

void printBulletin(const std::string& bulletinPath, const BulletinFinding& bulletin,
                   std::ostream& out) {
  out << "Bulletin " << quotedVisible(bulletinPath) << ": ";
  switch (bulletin.kind) {
    case BulletinKind::IsTheLog:
      out << "is the log itself, which a run does not append to, "
          << failureText(*bulletin.openFailure) << '\n';
      return;
    case BulletinKind::LinkToMissingFile:
      out << "is a symbolic link to a file that does not exist, which a run does not follow to "
             "create it, "
          << errorText(bulletin.openFailure->errorNumber) << '\n';
      return;
    case BulletinKind::CannotBeCreated:
      out << "does not exist, and cannot be created, " << failureText(*bulletin.openFailure)
          << '\n';
      return;
    case BulletinKind::CannotBeAppendedTo:
      out << "cannot be appended to, " << failureText(*bulletin.openFailure) << '\n';
      return;
    case BulletinKind::WouldBeCreated:
      out << "does not exist yet, and a run can create it\n";
      return;
    case BulletinKind::CanBeAppendedTo:
      out << "exists and can be appended to\n";
      return;
  }
}

std::string resumeText(const once::ResumePoint& point) {
  using Reason = once::ResumePoint::Reason;
  switch (point.reason) {
    case Reason::BehindLastRun:
      return "at byte " + std::to_string(point.offset) +
             " of the log, behind what the last good run read";
    case Reason::NoRecord:
      return std::string("at the log's start: ") + once::kRecordName +
             " holds no record of an earlier good run";
    case Reason::NotADiskFile:
      return "with whatever the log gives: a pipe or a device is read as it comes";
    case Reason::AnotherFile:
      return "at the log's start: it is another file than the one the last good run read";
    case Reason::Changed:
      return "at the log's start: it no longer holds what the last good run read (it was cut "
             "short or written anew)";
  }
  return {};
}

std::string journalText(const once::JournalFinding& finding) {
  using State = once::JournalFinding::State;
  switch (finding.state) {
    case State::None:
      return "none; no run waits to be taken back";
    case State::RunFinished:
      return "left by a run that finished; the next run removes it";
    case State::RunToPutBack:
      return "a run was cut off there: the next run first puts the bulletin back to its " +
             std::to_string(finding.journal->oldSize) + " bytes of before that run";
  }
  return {};
}

void printLaterStepsOfExactlyOnce(const LaterSteps& later, std::ostream& out) {
  if (later.linesKind == LinesKind::JournalCannotBeWritten) {
    out << "  the journal " << quotedVisible(later.journalName)
        << " cannot be written beside the bulletin, so a run stops before its first line with "
        << failureText(*later.lines) << '\n';
  } else if (later.linesKind == LinesKind::NoNewLine) {
    out << "  the log holds no new line: the next run writes no journal and no record\n";
    return;
  } else {
    out << "  the journal " << quotedVisible(later.journalName)
        << " can be written beside the bulletin before the first line, and removed after the "
           "last\n";
  }
  if (!later.record) {
    out << "  the record " << quotedVisible(later.recordPath) << " can be written through "
        << once::kNewRecordName << " and renamed into place\n";
  } else {
    out << "  the record " << quotedVisible(later.recordPath)
        << " cannot be written and renamed into place, so every run stops at "
        << failure::position::kCommitRun << " and takes its lines back out of the bulletin, with "
        << failureText(*later.record) << '\n';
  }
}

// Why a run does not trust a file it keeps for itself, and what the sysop does about it.
std::string_view untrustedText(failure::RunRule rule) {
  switch (rule) {
    case failure::RunRule::StateFileNotAFile:
      return "a named pipe or a device stands under the name, which a run never reads: remove it";
    case failure::RunRule::DamagedRecord:
      return "it is not a whole record (cut short, emptied or written over), so a run cannot tell "
             "where the last good run stopped: remove it, and the next run reads the log from its "
             "start, or start over as the README says";
    case failure::RunRule::DamagedJournal:
      return "it is not a whole journal, so a run cannot put back what the run that left it "
             "appended: remove from the bulletin's end what that run appended behind the last "
             "whole mail run, then remove the journal";
    case failure::RunRule::JournalOfAnotherFile:
      return "it was left for the bulletin's file before that file was replaced, and whether the "
             "file under the name now holds the lines of the run that was cut off cannot be told: "
             "remove from the bulletin's end what that run appended behind the last whole mail "
             "run, then remove the journal";
    default:
      return "";
  }
}

// The journal's own step reads the record of the run that left it, to tell whether it finished.
std::string untrustedFileText(const StepFailure& failure, bool ofJournal) {
  std::string text = "a run stops here, " + failureText(failure);
  std::string_view why = untrustedText(failure.rule);
  if (ofJournal && failure.rule == failure::RunRule::DamagedRecord)
    why =
        "the record of the run that left it is not a whole record, so a run cannot tell "
        "whether that run finished: start over as the README says";
  if (!why.empty()) text += ": " + std::string(why);
  return text;
}

void printExactlyOnce(const ExactlyOnceFinding& finding, const std::optional<LaterSteps>& later,
                      std::ostream& out) {
  out << "\nWith --exactly-once:\n";
  if (finding.journalFailure) {
    out << "  journal " << quotedVisible(finding.journalName) << ": "
        << untrustedFileText(*finding.journalFailure, true) << '\n';
  } else if (finding.journal) {
    out << "  journal " << quotedVisible(finding.journalName) << ": "
        << journalText(*finding.journal) << '\n';
  }
  if (finding.recordFailure) {
    out << "  record " << once::kRecordName << ": "
        << untrustedFileText(*finding.recordFailure, false) << '\n';
  } else if (finding.resumePoint) {
    out << "  the next run starts " << resumeText(*finding.resumePoint) << '\n';
  }
  if (later) printLaterStepsOfExactlyOnce(*later, out);
}

std::string runsText(std::size_t runs) {
  return std::to_string(runs) + (runs == 1 ? " mail run" : " mail runs");
}

// The check counts the runs that go, so the two add up to what the bulletin holds.
std::size_t runsFound(const bulletin::MailRunsKept& runs) {
  return runs.kept + runs.dropped.value_or(0);
}

// The trim goes through: what the next run keeps of the bulletin.
void printRunsKept(const LaterSteps& later, std::size_t runsKept, std::ostream& out) {
  out << "  the bulletin holds " << runsText(runsFound(*later.runs))
      << (later.linesAppended > 0 ? " with the next run's lines" : "") << ", so the next run ";
  if (later.trimKind == TrimKind::DropsNone) {
    out << "drops none, and only reads the bulletin\n";
    return;
  }
  out << "keeps the last " << runsKept << " and drops " << runsText(later.runs->dropped.value_or(0))
      << ": the new bulletin " << quotedVisible(later.newBulletinName)
      << " can be made beside it with its owner, group and mode, and renamed over it\n";
}

void printKeepRuns(const LaterSteps& later, std::size_t runsKept, std::ostream& out) {
  out << "\nWith --keep-runs " << runsKept << ":\n";
  switch (later.trimKind) {
    case TrimKind::NotReached:
      return;
    case TrimKind::RunStopsBefore:
      out << "  the bulletin holds " << runsText(runsFound(*later.runs))
          << "; a run that stops before its trim drops none\n";
      return;
    case TrimKind::DropsNone:
    case TrimKind::DropsRuns:
      printRunsKept(later, runsKept, out);
      return;
    case TrimKind::JournalWaits:
      out << "  a run that was cut off waits in its journal beside the bulletin, so the older "
             "runs are not dropped and a run stops at "
          << failure::position::kKeepRuns << " after its lines are in, with "
          << failureText(*later.trim)
          << "; run parmoden --exactly-once once, which puts the bulletin back first\n";
      return;
    case TrimKind::CannotDrop:
      out << "  the older runs cannot be dropped, so every run stops at "
          << failure::position::kKeepRuns << " after its lines are in, with "
          << failureText(*later.trim) << '\n';
      return;
  }
}

// A line of the log that stops the run, past the first one that the opening steps read.
void printLinesFailure(const LaterSteps& later, std::ostream& out) {
  if (later.linesKind != LinesKind::LineStopsTheRun) return;
  out << "\nThe log's line " << later.linesAppended + 1 << " stops a run at "
      << later.lines->position << " with " << failureText(*later.lines) << '\n';
}

std::string optionsText(const run::RunOptions& options) {
  std::string text;
  if (options.exactlyOnce) text = "--exactly-once";
  if (options.exactlyOnce && options.keepRuns) text += " and ";
  if (options.keepRuns) text += "--keep-runs " + std::to_string(*options.keepRuns);
  return text;
}

void printWarnings(const std::vector<Warning>& warnings, std::ostream& out) {
  if (warnings.empty()) return;
  out << "\nWarnings:\n";
  for (const Warning& warning : warnings) out << "  - " << warning.text << '\n';
}

void printResult(const CheckReport& report, std::ostream& out) {
  out << '\n';
  if (report.firstError != 0) {
    out << "A run would stop with Error " << report.firstError << ": "
        << (report.firstMeaning.empty() ? errorMeaning(report.firstError) : report.firstMeaning)
        << ".\n";
    return;
  }
  if (report.configIsNamedPipe) {
    out << "A run would wait for a program to write " << config::kConfigFileName
        << ", but see the warnings.\n";
    return;
  }
  out << "A run would get past its opening steps";
  if (report.laterSteps) out << " and through the steps of " << optionsText(report.options);
  out << (report.warnings.empty() ? ".\n" : ", but see the warnings.\n");
}

}  // namespace

int CheckReport::exitStatus() const {
  if (firstError != 0) return firstError;
  return warnings.empty() ? 0 : kWarningsExitStatus;
}

CheckReport checkConfiguration(platform::FileReader& files, platform::Terminal& terminal,
                               platform::FileProbe& probe, run::RunOptions options) {
  platform::DryRunFileSystem dryRun(files, probe);
  platform::DryRunTerminal dryRunTerminal(terminal, dryRun);
  platform::DryRunTerminationGuard termination;
  CheckReport report;
  report.options = options;
  ConfigWarnings warnings;
  {
    run::RunSteps steps(dryRun, dryRunTerminal, termination, options);
    readConfiguration(steps, report, warnings);
    report.warnings = warnings.warnings();
    if (report.configFailure && dryRun.namedPipes().contains(config::kConfigFileName))
      setAsideNamedPipe(report);
    if (!report.configFailure && !report.configIsNamedPipe)
      takeOpeningSteps(steps, dryRun, probe, report, options);
    steps.endRun();
  }
  // What a pipe or a device gives a run cannot be told without reading it, which a check never
  // does; the lines, and so the steps behind them, stay untaken.
  bool laterStepsAdded = options.exactlyOnce || options.keepRuns;
  if (laterStepsAdded && report.firstError == 0 && report.log && readByTheCheck(*report.log) &&
      report.bulletin)
    report.laterSteps = takeLaterSteps(dryRun, dryRunTerminal, report, options);
  findLogCaseVariants(report, probe);
  if (report.configFailure && configFileMissing(*report.configFailure)) {
    report.lookedIn = probe.currentDirectory();
    report.caseVariants = probe.namesDifferingOnlyInCase(config::kConfigFileName);
  }
  return report;
}

void printReport(const CheckReport& report, std::ostream& out, std::optional<std::size_t> width) {
  printValues(report, out);
  std::ostringstream findings;
  printWarnings(report.warnings, findings);
  if (report.configFailure) printConfigFailure(report, findings);
  if (report.log) printLog(report.values.logPath, *report.log, findings);
  if (report.bulletin) printBulletin(report.values.bulletinPath, *report.bulletin, findings);
  if (report.laterSteps) printLinesFailure(*report.laterSteps, findings);
  if (report.exactlyOnce) printExactlyOnce(*report.exactlyOnce, report.laterSteps, findings);
  if (report.laterSteps && report.options.keepRuns)
    printKeepRuns(*report.laterSteps, *report.options.keepRuns, findings);
  printResult(report, findings);
  out << (width ? wrappedToWidth(findings.str(), *width) : findings.str());
}

}  // namespace parmoden::check
