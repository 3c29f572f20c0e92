// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "run/run_driver.h"

#include <new>

#include "bulletin/line_translator.h"
#include "failure/failure_report.h"
#include "failure/os_error_map.h"
#include "failure/program_positions.h"
#include "run/run_summary.h"

namespace parmoden::run {
namespace {

namespace position = failure::position;
using failure::atStep;

// Appending to the log being read would feed the run its own output until the disk is full, so a
// bulletin that is the log is refused like a file held by another program.
void refuseBulletinThatIsTheLog(const log::LogReader& logReader,
                                const bulletin::BulletinWriter& bulletin) {
  if (!logReader.file() || logReader.file()->identity != bulletin.file().identity) return;
  throw failure::RunError(failure::mapOsError(platform::os_error::kSharingViolation), {},
                          failure::RunRule::BulletinIsTheLog);
}

}  // namespace

void RunSteps::moveBytesInBulk() {
  log_.readInBlocksOf(kBulkBlockSize);
  bulletin_.writeInBulk();
}

config::BulletinConfig RunSteps::readConfiguration(const config::ConfigObserver& observer) {
  return config::loadConfig(files_, openFiles_, observer);
}

void RunSteps::openLog(const std::string& path) {
  atStep(position::kOpenLog, [&] { log_.open(path); });
}

void RunSteps::openBulletin(const std::string& path) {
  atStep(position::kOpenBulletin, [&] {
    bulletin_.openAppend(path);
    refuseBulletinThatIsTheLog(log_, bulletin_);
  });
}

once::ResumePoint RunSteps::resumeLog() {
  return atStep(position::kResumeLog, [&] { return once_.resume(log_, bulletin_); });
}

once::JournalFinding RunSteps::findJournal() {
  return atStep(position::kResumeLog, [&] { return once_.findJournal(bulletin_); });
}

once::ResumePoint RunSteps::findResumePoint() {
  return atStep(position::kResumeLog, [&] { return once_.findResumePoint(log_); });
}

bool RunSteps::logAtEnd() {
  return atStep(position::kEndTest, [&] { return log_.atEnd(); });
}

std::string_view RunSteps::readLogLine() {
  return atStep(position::kReadLine, [&] { return log_.readLine(); });
}

void RunSteps::translateLog(const config::BulletinConfig& config) {
  bulletin::LineTranslator translator(config, bulletin_);
  logStart_ = log_.bytesTaken();
  // The one end test that lets the first line be read also decides the journal: a line that
  // reaches the log after it is read under the journal too.
  if (!logAtEnd()) {
    if (options_.exactlyOnce)
      atStep(position::kWriteJournal, [&] { once_.beginAppending(bulletin_); });
    do {
      translator.translateLine(readLogLine());
      ++linesTranslated_;
    } while (!logAtEnd());
  }
  bulletin_.flush();
  logBytesTranslated_ = log_.bytesTaken() - logStart_;
}

// Asked only for the summary, so a refusal changes nothing of the run.
std::optional<std::uint64_t> RunSteps::bulletinGrowth() {
  platform::OsResult<std::uint64_t> size =
      files_.seek(bulletin_.handle(), 0, platform::SeekOrigin::End);
  if (!size.ok() || size.value < bulletin_.oldSize()) return std::nullopt;
  return size.value - bulletin_.oldSize();
}

void RunSteps::finishRun() {
  atStep(position::kCommitRun, [&] { once_.commit(log_, bulletin_); });
}

bulletin::MailRunsKept RunSteps::keepLastRuns(std::size_t runs, bulletin::DroppedRuns dropped) {
  return atStep(position::kKeepRuns, [&] {
    return bulletin::keepLastMailRuns(files_, openFiles_, bulletin_, runs, dropped,
                                      [&] { once_.refuseWhileARunWaits(bulletin_); });
  });
}

namespace {

RunSummary summaryOf(RunSteps& steps, const config::BulletinConfig& config, RunOptions options) {
  std::optional<std::uint64_t> skipped;
  if (options.exactlyOnce) skipped = steps.logBytesBeforeTranslation();
  return RunSummary{.logPath = config.logPath,
                    .bulletinPath = config.bulletinPath,
                    .lines = steps.linesTranslated(),
                    .logBytes = steps.logBytesTranslated(),
                    .bulletinGrowth = steps.bulletinGrowth(),
                    .skippedLogBytes = skipped};
}

void runSteps(RunSteps& steps, platform::Console& console, RunOptions options) {
  console.clearScreen();
  const config::BulletinConfig config = steps.readConfiguration();
  steps.openLog(config.logPath);
  steps.openBulletin(config.bulletinPath);
  if (options.exactlyOnce) steps.resumeLog();
  steps.translateLog(config);
  if (options.exactlyOnce) steps.finishRun();
  std::optional<RunSummary> summary;
  if (options.verbose) summary = summaryOf(steps, config, options);
  if (options.keepRuns) {
    // Only the summary counts the runs that go, which takes reading them.
    bulletin::MailRunsKept kept = steps.keepLastRuns(
        *options.keepRuns, summary ? bulletin::DroppedRuns::Counted : bulletin::DroppedRuns::Found);
    if (summary) summary->droppedRuns = kept.dropped;
  }
  steps.endRun();
  if (summary) console.showSummary(summaryLine(*summary));
}

int endFailedRun(RunSteps& steps, platform::Console& console, const failure::RunError& error) {
  // Still under the bulletin's lock, before the report: no other run sees the half.
  steps.putBackAfterFailure();
  failure::reportFailure(console, error);
  steps.endRun();
  return error.errorNumber();
}

}  // namespace

int runProgram(platform::FileSystem& files, platform::Terminal& terminal,
               platform::TerminationGuard& termination, platform::Console& console,
               RunOptions options) {
  RunSteps steps(files, terminal, termination, options);
  try {
    runSteps(steps, console, options);
    return 0;
  } catch (const failure::RunError& error) {
    return endFailedRun(steps, console, error);
  } catch (const std::bad_alloc&) {
    // Only outside every step: the steps give their own position to a lack of memory.
    return endFailedRun(
        steps, console,
        failure::RunError(failure::error_number::kOutOfMemory, failure::kNoPosition));
  }
}

}  // namespace parmoden::run
