#pragma once

#include "failure/run_error.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "run/open_file_list.h"

namespace parmoden::run {

inline constexpr failure::ProgramPosition kOpenLogPosition = 551;
inline constexpr failure::ProgramPosition kOpenBulletinPosition = 575;
inline constexpr failure::ProgramPosition kEndTestPosition = 582;
inline constexpr failure::ProgramPosition kReadLinePosition = 629;

// The whole run: clear the screen, read the configuration, open the log and the bulletin,
// translate every log line, close the files.
class RunDriver {
 public:
  RunDriver(platform::FileSystem& files, platform::Console& console)
      : files_(files), console_(console), openFiles_(files) {}

  // Raises a RunError from whichever step fails; the files then stay open for endRun.
  void run();
  // Closes what is still open, newest first; a close that fails ends the closing unreported.
  void endRun() { openFiles_.closeAll(); }

 private:
  platform::FileSystem& files_;
  platform::Console& console_;
  OpenFileList openFiles_;
};

// Runs once and reports a failure on the console; gives the exit status: 0, or the error number.
int runProgram(platform::FileSystem& files, platform::Console& console);

}  // namespace parmoden::run
