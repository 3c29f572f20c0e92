// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bulletin/bulletin_trim.h"
#include "bulletin/bulletin_writer.h"
#include "bulletin/last_mail_runs.h"
#include "config/bulletin_config.h"
#include "config/config_reader.h"
#include "io/open_file_list.h"
#include "log/log_reader.h"
#include "once/exactly_once.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/terminal.h"
#include "platform/termination_guard.h"
#include "run/run_options.h"

namespace parmoden::run {

// The steps of one run, each at its own program position. The run takes them all in order; a
// check of the configuration takes the opening ones over files that refuse every change.
class RunSteps {
 public:
  RunSteps(platform::FileSystem& files, platform::Terminal& terminal,
           platform::TerminationGuard& termination, RunOptions options = {})
      : openFiles_(files),
        log_(files, terminal, openFiles_),
        bulletin_(files, openFiles_),
        files_(files),
        options_(options),
        once_(files, termination, openFiles_) {
    if (options.exactlyOnce) moveBytesInBulk();
  }
  RunSteps(const RunSteps&) = delete;
  RunSteps& operator=(const RunSteps&) = delete;

  config::BulletinConfig readConfiguration(const config::ConfigObserver& observer = {});
  void openLog(const std::string& path);
  // Opens the bulletin and finds where the old text ends; a bulletin that is the open log is
  // refused.
  void openBulletin(const std::string& path);
  // With --exactly-once, under the bulletin's lock: a run cut off is taken back, and the log is
  // read on from where this configuration's last good run stopped.
  once::ResumePoint resumeLog();
  // What resumeLog would find, at its position, without its changes: the journal it would take
  // back first, then where it would start in the log.
  once::JournalFinding findJournal();
  once::ResumePoint findResumePoint();
  bool logAtEnd();
  // The line, valid until the next one is read.
  std::string_view readLogLine();
  const log::LogReader& log() const { return log_; }
  // Translates every line left in the log.
  void translateLog(const config::BulletinConfig& config);
  // What translateLog took: its lines, their bytes and the log's bytes before them.
  std::uint64_t linesTranslated() const { return linesTranslated_; }
  std::uint64_t logBytesTranslated() const { return logBytesTranslated_; }
  std::uint64_t logBytesBeforeTranslation() const { return logStart_; }
  // How much the bulletin grew since it was opened; nothing when its size cannot be told.
  std::optional<std::uint64_t> bulletinGrowth();
  // With --exactly-once: the run's lines and how far it read are kept, for good.
  void finishRun();
  // With --keep-runs, after the run's last line and its commit: the older mail runs are dropped.
  bulletin::MailRunsKept keepLastRuns(std::size_t runs, bulletin::DroppedRuns dropped);
  // With --exactly-once: after a failure, the bulletin is put back as it was before the run.
  void putBackAfterFailure() noexcept { once_.putBackAfterFailure(bulletin_); }
  const bulletin::BulletinWriter& bulletin() const { return bulletin_; }
  // Closes what is still open, newest first; a close that fails ends the closing unreported.
  void endRun() { openFiles_.closeAll(); }

 private:
  // Under --exactly-once the journal makes the run all or nothing, so no item needs a write of
  // its own: the log is read in blocks of this size and the lines written in bulk.
  static constexpr std::size_t kBulkBlockSize = 128 << 10;
  void moveBytesInBulk();

  io::OpenFileList openFiles_;
  log::LogReader log_;
  bulletin::BulletinWriter bulletin_;
  platform::FileSystem& files_;
  RunOptions options_;
  once::ExactlyOnce once_;
  std::uint64_t linesTranslated_ = 0;
  std::uint64_t logStart_ = 0;
  std::uint64_t logBytesTranslated_ = 0;
};

// Runs once and reports a failure on the console; gives the exit status: 0, or the error number.
// With --verbose, a good run's summary goes to the console as well.
int runProgram(platform::FileSystem& files, platform::Terminal& terminal,
               platform::TerminationGuard& termination, platform::Console& console,
               RunOptions options = {});

}  // namespace parmoden::run
