#include "platform/terminal_console.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace parmoden::platform {
namespace {

constexpr std::string_view kLightGreyOnBlack = "\x1b[0;37;40m";
constexpr std::string_view kClearAndHome = "\x1b[2J\x1b[H";
constexpr std::string_view kTerminalLineEnd = "\r\n";

void writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(descriptor, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace

TerminalConsole::TerminalConsole()
    : terminal_(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)) {}

TerminalConsole::~TerminalConsole() {
  if (terminal_ >= 0) ::close(terminal_);
}

void TerminalConsole::clearScreen() {
  if (terminal_ < 0) return;
  writeAll(terminal_, std::string(kLightGreyOnBlack) + std::string(kClearAndHome));
}

// On the terminal the report starts on a line of its own and the cursor stays behind it.
void TerminalConsole::showReport(std::string_view report) {
  if (terminal_ >= 0) {
    writeAll(terminal_,
             std::string(kLightGreyOnBlack) + std::string(kTerminalLineEnd) + std::string(report));
    return;
  }
  writeAll(STDERR_FILENO, std::string(report) + "\n");
}

}  // namespace parmoden::platform
