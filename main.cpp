#include "platform/posix_file_system.h"
#include "platform/terminal_console.h"
#include "run/run_driver.h"

int main() {
  parmoden::platform::BreakGuard ignoreBreak;
  parmoden::platform::PosixFileSystem files;
  parmoden::platform::TerminalConsole console;
  return parmoden::run::runProgram(files, console);
}
