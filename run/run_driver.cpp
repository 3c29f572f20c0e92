#include "run/run_driver.h"

#include <new>

#include "bulletin/bulletin_writer.h"
#include "failure/failure_report.h"
#include "failure/os_error_map.h"
#include "log/line_translator.h"
#include "log/log_reader.h"
#include "run/config_reader.h"

namespace parmoden::run {
namespace {

// Appending to the log being read would feed the run its own output until the disk is full, so a
// bulletin that is the log is refused like a file held by another program.
void refuseBulletinThatIsTheLog(platform::FileSystem& files, const log::LogReader& log,
                                const bulletin::BulletinWriter& bulletin) {
  std::optional<platform::Handle> logHandle = log.handle();
  if (!logHandle) return;
  if (failure::checked(files.sameFile(*logHandle, bulletin.handle()), kOpenBulletinPosition) != 0) {
    failure::checked(platform::OsResult::refusal(platform::os_error::kSharingViolation),
                     kOpenBulletinPosition);
  }
}

}  // namespace

void RunDriver::run() {
  console_.clearScreen();
  const BulletinConfig config = loadConfig(files_, openFiles_);
  log::LogReader log(files_, openFiles_);
  log.open(config.logPath, kOpenLogPosition);
  bulletin::BulletinWriter bulletin(files_, openFiles_);
  bulletin.openAppend(config.bulletinPath, kOpenBulletinPosition);
  refuseBulletinThatIsTheLog(files_, log, bulletin);
  log::LineTranslator translator(config, bulletin);
  while (!log.atEnd(kEndTestPosition)) {
    translator.translateLine(log.readLine(kReadLinePosition));
  }
  endRun();
}

namespace {

int endFailedRun(RunDriver& driver, platform::Console& console, const failure::RunError& error) {
  failure::reportFailure(console, error);
  driver.endRun();
  return error.errorNumber();
}

}  // namespace

int runProgram(platform::FileSystem& files, platform::Console& console) {
  RunDriver driver(files, console);
  try {
    driver.run();
    return 0;
  } catch (const failure::RunError& error) {
    return endFailedRun(driver, console, error);
  } catch (const std::bad_alloc&) {
    return endFailedRun(driver, console, failure::RunError(failure::error_number::kOutOfMemory, 0));
  }
}

}  // namespace parmoden::run
