#pragma once

#include "bulletin/bulletin_writer.h"
#include "config/bulletin_config.h"
#include "config/config_reader.h"
#include "input/open_file_list.h"
#include "log/log_reader.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace parmoden::run {

// The steps of one run, each at its own program position. The run takes them all in order; a
// check of the configuration takes the opening ones over files that refuse every change.
class RunSteps {
 public:
  explicit RunSteps(platform::FileSystem& files)
      : openFiles_(files), log_(files, openFiles_), bulletin_(files, openFiles_), files_(files) {}
  RunSteps(const RunSteps&) = delete;
  RunSteps& operator=(const RunSteps&) = delete;

  config::BulletinConfig readConfiguration(const config::ConfigObserver& observer = {});
  void openLog(const std::string& path);
  // Opens the bulletin and finds where the old text ends; a bulletin that is the open log is
  // refused.
  void openBulletin(const std::string& path);
  bool logAtEnd();
  std::string readLogLine();
  const log::LogReader& log() const { return log_; }
  // Translates every line left in the log.
  void translateLog(const config::BulletinConfig& config);
  // Closes what is still open, newest first; a close that fails ends the closing unreported.
  void endRun() { openFiles_.closeAll(); }

 private:
  input::OpenFileList openFiles_;
  log::LogReader log_;
  bulletin::BulletinWriter bulletin_;
  platform::FileSystem& files_;
};

// Runs once and reports a failure on the console; gives the exit status: 0, or the error number.
int runProgram(platform::FileSystem& files, platform::Console& console);

}  // namespace parmoden::run
