// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "log/log_reader.h"

#include <gtest/gtest.h>

#include "failure/run_error.h"
#include "memory_file_system.h"
#include "memory_terminal.h"

namespace parmoden::log {
namespace {

using testing::MemoryFileSystem;
using testing::MemoryTerminal;

struct LogCase {
  const char* name;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }
  std::string bytes;
  std::vector<std::string> lines;
};

// The block of the default run, and the larger one of a run under --exactly-once.
constexpr std::size_t kBlockSizes[] = {128, 128 << 10};

std::vector<std::string> readAllLines(MemoryFileSystem& files, std::size_t blockSize = 128) {
  io::OpenFileList openFiles(files);
  MemoryTerminal terminal(files);
  LogReader reader(files, terminal, openFiles);
  reader.readInBlocksOf(blockSize);
  reader.open("toss.log");
  std::vector<std::string> lines;
  while (!reader.atEnd()) lines.emplace_back(reader.readLine());
  return lines;
}

class LogLines : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogLines, ReadsTheLinesOfTheLogFromAFileAndFromAPipe) {
  for (std::size_t blockSize : kBlockSizes) {
    for (bool readsAsPipe : {false, true}) {
      MemoryFileSystem files;
      files.readsAsPipe = readsAsPipe;
      files.files["toss.log"] = GetParam().bytes;
      EXPECT_EQ(readAllLines(files, blockSize), GetParam().lines)
          << (readsAsPipe ? "pipe" : "file") << ", blocks of " << blockSize;
    }
  }
}

std::string repeated(char byte, std::size_t count) {
  return std::string(count, byte);
}

// Lines of 127 bytes with their CR LF, so that the end of a large block falls inside one.
LogCase linesPastALargeBlock() {
  LogCase c{"linesPastALargeBlock", "", {}};
  for (int line = 0; line < 1100; ++line) {
    std::string text = std::to_string(line) + repeated('x', 125 - std::to_string(line).size());
    c.bytes += text + "\r\n";
    c.lines.push_back(text);
  }
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, LogLines,
    ::testing::Values(
        LogCase{"empty", "", {}},
        LogCase{"ctrlZFirst",
                "\x1a"
                "A\r\n",
                {}},
        LogCase{"noFinalLineEnd", "A\r\nB", {"A", "B"}},
        LogCase{"emptyLineBetween", "A\r\r\nB\r\n", {"A", "", "B"}},
        LogCase{"secondLfStartsNextLine", "A\r\n\nB\r\n", {"A", "\nB"}},
        LogCase{"loneLfStaysInLine", "A\nB\r\n", {"A\nB"}},
        LogCase{"ctrlZEndsText",
                "A\x1a"
                "B\r\n",
                {"A"}},
        LogCase{"tabAndNulKept", std::string("\tA\0B\r\n", 6), {std::string("\tA\0B", 4)}},
        LogCase{"onlyLineEnd", "\r\n", {""}},
        LogCase{"crLfEndsBlock", repeated('x', 126) + "\r\nB", {repeated('x', 126), "B"}},
        LogCase{"crLfAcrossBlockBoundary", repeated('x', 127) + "\r\nB", {repeated('x', 127), "B"}},
        LogCase{"crEndsBlockWithoutLf", repeated('x', 127) + "\rB", {repeated('x', 127), "B"}},
        LogCase{"ctrlZOpensNextBlock", repeated('x', 128) + "\x1a" + "B\r\n", {repeated('x', 128)}},
        LogCase{"line256", repeated('a', 256) + "\r\n", {repeated('a', 256)}},
        LogCase{"line257", repeated('a', 257) + "\r\n" + "b", {repeated('a', 257), "b"}},
        LogCase{"longestLine", repeated('a', 32750), {repeated('a', 32750)}},
        linesPastALargeBlock()),
    [](const auto& test) { return std::string(test.param.name); });

// In a large block such a line lies whole, and is refused all the same.
TEST(LogReader, LineOfMoreThan32750BytesFailsWith15) {
  for (std::size_t blockSize : kBlockSizes) {
    SCOPED_TRACE(blockSize);
    MemoryFileSystem files;
    files.files["toss.log"] = "ok\r\n" + repeated('a', 32751) + "\r\n";
    io::OpenFileList openFiles(files);
    MemoryTerminal terminal(files);
    LogReader reader(files, terminal, openFiles);
    reader.readInBlocksOf(blockSize);
    reader.open("toss.log");
    EXPECT_EQ(reader.readLine(), "ok");
    try {
      reader.readLine();
      FAIL() << "no RunError";
    } catch (const failure::RunError& error) {
      EXPECT_EQ(error.errorNumber(), 15);
    }
  }
}

TEST(LogReader, ReadLineAtTheEndFailsWith62AndAtEndStaysTrue) {
  for (std::string bytes : {"", "A\r\n",
                            "A\r\n\x1a"
                            "B"}) {
    MemoryFileSystem files;
    files.files["toss.log"] = bytes;
    io::OpenFileList openFiles(files);
    MemoryTerminal terminal(files);
    LogReader reader(files, terminal, openFiles);
    reader.open("toss.log");
    while (!reader.atEnd()) reader.readLine();
    EXPECT_TRUE(reader.atEnd());
    EXPECT_THROW(
        {
          try {
            reader.readLine();
          } catch (const failure::RunError& error) {
            EXPECT_EQ(error.errorNumber(), 62);
            throw;
          }
        },
        failure::RunError);
  }
}

TEST(LogReader, ReadsEachBlockWithOneSeekAndOneRead) {
  MemoryFileSystem files;
  files.files["toss.log"] = repeated('x', 300) + "\r\n";
  readAllLines(files);
  std::vector<std::string> expected = {"open", "describe", "seek", "read", "seek", "read",
                                       "seek", "read",     "seek", "read", "close"};
  std::vector<std::string> made;
  for (const testing::Call& call : files.calls) made.push_back(testing::nameOf(call.kind));
  EXPECT_EQ(made, expected);
}

struct OpenFailure {
  const char* name;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }
  std::string path;
  int errorNumber;
};

class LogOpenFailures : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(LogOpenFailures, FailWithTheirNumber) {
  MemoryFileSystem files;
  files.characterDevices.insert("/dev/tty");
  files.blockDevices.insert("/dev/sdb");
  io::OpenFileList openFiles(files);
  MemoryTerminal terminal(files);
  LogReader reader(files, terminal, openFiles);
  try {
    reader.open(GetParam().path);
    FAIL() << "no RunError";
  } catch (const failure::RunError& error) {
    EXPECT_EQ(error.errorNumber(), GetParam().errorNumber);
    // The step that opens the log gives the position.
    EXPECT_EQ(error.programPosition(), failure::kNoPosition);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, LogOpenFailures,
                         ::testing::Values(OpenFailure{"empty", "", 64},
                                           OpenFailure{"star", "toss*.log", 64},
                                           OpenFailure{"question", "toss?.log", 64},
                                           OpenFailure{"missing", "missing.log", 53},
                                           OpenFailure{"missingDirectory", "nodir/toss.log", 76},
                                           OpenFailure{"nullDevice", "null:", 54},
                                           OpenFailure{"printer", "Lpt2:anything", 54},
                                           OpenFailure{"screen", "SCRN:", 54},
                                           OpenFailure{"console", "cons:", 54},
                                           OpenFailure{"blockDevice", "/dev/sdb", 54}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(LogReader, KeyboardOpensButItsEndTestFailsWith54) {
  MemoryFileSystem files;
  io::OpenFileList openFiles(files);
  MemoryTerminal terminal(files);
  LogReader reader(files, terminal, openFiles);
  reader.open("KYBD:");
  try {
    reader.atEnd();
    FAIL() << "no RunError";
  } catch (const failure::RunError& error) {
    EXPECT_EQ(error.errorNumber(), 54);
  }
}

TEST(LogReader, CharacterDeviceReadsByteByByteAndKeepsTheLfAfterCr) {
  MemoryFileSystem files;
  files.characterDevices.insert("/dev/ttyS1");
  files.files["/dev/ttyS1"] = "A\r\nB\x1a";
  io::OpenFileList openFiles(files);
  MemoryTerminal terminal(files);
  LogReader reader(files, terminal, openFiles);
  reader.open("com2:");
  std::vector<std::string> lines;
  while (!reader.atEnd()) lines.emplace_back(reader.readLine());
  EXPECT_EQ(lines, (std::vector<std::string>{"A", "\nB"}));
  EXPECT_EQ(files.calls[2].kind, testing::CallKind::SetRawMode);
}

// A terminal ends its input when nothing is waiting; /dev/null says a byte is waiting and then
// reads none. Either way the end test tells the end, before a line is read.
TEST(LogReader, CharacterDeviceEndsWhenNothingWaitsOrAReadGivesNoByte) {
  struct Case {
    const char* name;
    std::string bytes;
    bool readyAtTheEnd;
    std::vector<std::string> lines;
  };
  for (const Case& c :
       {Case{"nullDevice", "", true, {}}, Case{"terminalWithoutInput", "", false, {}},
        Case{"lastLineWithoutLineEnd", "A\r\nB", true, {"A", "\nB"}},
        Case{"lineEndLast", "A\r", true, {"A"}}, Case{"ctrlZLast", "A\x1a", true, {"A"}}}) {
    MemoryFileSystem files;
    files.characterDevices.insert("/dev/null");
    files.files["/dev/null"] = c.bytes;
    MemoryTerminal terminal(files);
    if (c.readyAtTheEnd) terminal.readyAtTheirEnd.insert("/dev/null");
    io::OpenFileList openFiles(files);
    LogReader reader(files, terminal, openFiles);
    reader.open("/dev/null");
    std::vector<std::string> lines;
    while (!reader.atEnd()) lines.emplace_back(reader.readLine());
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_TRUE(reader.atEnd()) << c.name;
  }
}

}  // namespace
}  // namespace parmoden::log
