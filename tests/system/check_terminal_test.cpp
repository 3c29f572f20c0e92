// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// Runs parmoden --check with standard output on a pseudo-terminal of a given size, as a sysop
// trying a configuration at the console sees it.

#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.h"

namespace parmoden::testing {
namespace {

const std::string kColours = "B\r\nF\r\nE\r\nB\r\nB\r\nF\r\nB\r\nF\r\nB\r\nF\r\nA\r\n";

// What the check writes to a terminal of that many columns, with the terminal's CR LF as LF.
std::string checkOnATerminal(const std::filesystem::path& directory, unsigned short columns) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = columns;
  int master = -1;
  pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execl(PARMODEN_BINARY, PARMODEN_BINARY, "--check", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string screen = readAll(master);
  ::close(master);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  std::string text;
  for (char byte : screen)
    if (byte != '\r') text += byte;
  return text;
}

// The lines as one text, each line end and the indentation behind it a single space.
std::string joinedLines(const std::string& text) {
  std::string joined;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\n') {
      joined += text[at];
      continue;
    }
    joined += ' ';
    while (at + 1 < text.size() && text[at + 1] == ' ') ++at;
  }
  return joined;
}

TEST(CheckOnATerminal, WrapsAtWordsToTheWidthAndEndsWithWhatARunWouldMeet) {
  TemporaryDirectory dir;
  writeFile(dir / "PARMODEN.CFG",
            "missing.log\r\nbulletin.bbs\r\n9 ; separator\r\n10\r\n" + kColours);
  for (unsigned short columns : std::initializer_list<unsigned short>{80, 50}) {
    const std::string text = checkOnATerminal(dir.path(), columns);
    std::istringstream lines(text);
    std::vector<std::string> shown;
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), columns) << line;
      shown.push_back(line);
    }
    EXPECT_EQ(text.find("o\n  r directory"), std::string::npos) << text;
    EXPECT_NE(joinedLines(text).find(
                  "Log \"missing.log\": cannot be opened for reading, Error 53: file not found "
                  "(open: No such file or directory) Bulletin"),
              std::string::npos)
        << text;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "A run would stop with Error 53: file not found.") << text;
    EXPECT_LT(text.find("Warnings:"), text.find("Log \"missing.log\""));
  }
}

}  // namespace
}  // namespace parmoden::testing
