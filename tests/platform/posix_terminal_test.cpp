// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/posix_terminal.h"

#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "platform/posix_file_system.h"

namespace parmoden::platform {
namespace {

using testing::TemporaryDirectory;

class UntoldLockWaits final : public LockWaitObserver {
 public:
  void lockWaitBegins() override {}
  void lockWaitEnds() override {}
};

// The two ends of a pseudo-terminal, closed with the test.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    char name[256] = {};
    if (::openpty(&master_, &user_, name, nullptr, nullptr) == 0) name_ = name;
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() {
    if (user_ >= 0) ::close(user_);
    if (master_ >= 0) ::close(master_);
  }

  const std::string& name() const { return name_; }
  int master() const { return master_; }
  // Whether the terminal edits its input in lines, as it does until it is put in raw mode.
  bool editsLines() const {
    termios now{};
    ::tcgetattr(user_, &now);
    return (now.c_lflag & ICANON) != 0;
  }

 private:
  int master_ = -1;
  int user_ = -1;
  std::string name_;
};

// A terminal keeps its mode past the process that set it, so a run that reads a terminal as its
// log must set it back: at the close of the handle, while the handle still leads to the terminal,
// or at the latest when the terminal object goes.
TEST(PosixTerminal, RawModeLastsUntilTheHandleIsClosedOrTheTerminalGoes) {
  PseudoTerminal device;
  ASSERT_FALSE(device.name().empty());
  ASSERT_TRUE(device.editsLines());
  Handle keptOpen = -1;
  {
    UntoldLockWaits waits;
    PosixTerminal terminal;
    PosixFileSystem files(waits, terminal);
    Handle closed = files.openForReading(device.name()).value;
    ASSERT_TRUE(terminal.setRawMode(closed).ok());
    EXPECT_FALSE(device.editsLines());
    EXPECT_TRUE(files.close(closed).ok());
    EXPECT_TRUE(device.editsLines());

    keptOpen = files.openForReading(device.name()).value;
    ASSERT_TRUE(terminal.setRawMode(keptOpen).ok());
    EXPECT_FALSE(terminal.inputWaiting(keptOpen).value);
    ASSERT_EQ(::write(device.master(), "x", 1), 1);
    ::tcdrain(device.master());
    EXPECT_TRUE(terminal.inputWaiting(keptOpen).value);
    EXPECT_FALSE(device.editsLines());
  }
  EXPECT_TRUE(device.editsLines());
  ::close(keptOpen);
}

TEST(PosixTerminal, LeavesAHandleThatIsNoTerminalAsItIs) {
  TemporaryDirectory dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  PosixFileSystem files;
  PosixTerminal terminal;
  auto null = files.openForReading("/dev/null");
  EXPECT_TRUE(terminal.setRawMode(null.value).ok()) << "no terminal, nothing to switch";
  EXPECT_TRUE(files.close(null.value).ok());

  Handle fifo = files.openForUpdate((dir / "fifo").string()).value;
  EXPECT_FALSE(terminal.inputWaiting(fifo).value);
  EXPECT_EQ(files.write(fifo, "x", 1).value, 1u);
  EXPECT_TRUE(terminal.inputWaiting(fifo).value);
  EXPECT_TRUE(files.close(fifo).ok());
}

}  // namespace
}  // namespace parmoden::platform
