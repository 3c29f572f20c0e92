// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "config/config_reader.h"

#include <gtest/gtest.h>

#include "failure/run_error.h"
#include "memory_file_system.h"

namespace parmoden::config {
namespace {

using testing::MemoryFileSystem;

// Reads values one after another until the reader fails; returns the values and the failure.
struct Outcome {
  // Holds what was read before a failure too, so a case can check both the good values and the
  // error behind them.
  std::vector<std::string> values;
  // Stays 0 when no RunError was thrown.
  int errorNumber = 0;
};

// Ask for more values than the bytes hold to see how the reader fails at their end: "A\r\nB\r\n"
// with three wanted gives A and B, then error 62.
Outcome readValues(const std::string& bytes, std::size_t wanted, bool readsAsPipe = false) {
  MemoryFileSystem files;
  files.readsAsPipe = readsAsPipe;
  files.files["PARMODEN.CFG"] = bytes;
  platform::Handle handle = files.openForReading("PARMODEN.CFG").value;
  // The kind comes from describe instead of being fixed, so the reader is told what the file
  // system reports for this handle.
  ConfigReader reader(files, handle, files.describe(handle).value.kind);
  Outcome outcome;
  try {
    // Inside the try block, so that a failure while starting is recorded like one while reading a
    // value.
    reader.start();
    while (outcome.values.size() < wanted) outcome.values.push_back(reader.readValue().text);
  } catch (const failure::RunError& error) {
    outcome.errorNumber = error.errorNumber();
  }
  return outcome;
}

struct ValueCase {
  const char* name;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
  std::string bytes;
  // A failing case wants one value more than it lists, since the error comes from the read that
  // cannot deliver. A case with error 0 wants exactly as many as it lists.
  std::size_t wanted;
  std::vector<std::string> values;
  int errorNumber;
};

class ConfigValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ConfigValues, ReadByTheValueRulesFromAFileAndFromAPipe) {
  // The same bytes must give the same values and the same error either way; how the data arrives
  // must not change the rules.
  for (bool readsAsPipe : {false, true}) {
    Outcome outcome = readValues(GetParam().bytes, GetParam().wanted, readsAsPipe);
    EXPECT_EQ(outcome.values, GetParam().values) << (readsAsPipe ? "pipe" : "file");
    EXPECT_EQ(outcome.errorNumber, GetParam().errorNumber);
  }
}

// A check tells the sysop how the file's lines became values from these; a wrong end would give a
// wrong warning.
TEST(ConfigReader, TellsHowEachValueEnded) {
  struct Case {
    std::string bytes;
    ValueEnd end;
    bool quoted;
    // Line feeds left out of the value because no CR stood before them: "7\n8\r\n" is one value
    // with one dropped, while the LF of a closing CR LF is not counted.
    std::size_t droppedLineFeeds;
  };
  // Behind a closing quote, spaces, a line end or a comma still count as ClosingQuote, but the 8
  // in "7"8 gives TextBehindQuote. A quote left open takes in the CR LF and runs to EndOfData.
  for (const Case& c :
       {Case{"7\r\n", ValueEnd::LineEnd, false, 0}, Case{"7,8\r\n", ValueEnd::Comma, false, 0},
        Case{"7\n8\r\n", ValueEnd::LineEnd, false, 1}, Case{"7", ValueEnd::EndOfData, false, 0},
        Case{"7\x1a\r\n", ValueEnd::EndOfData, false, 0},
        Case{"\"7\"  \r\n", ValueEnd::ClosingQuote, true, 0},
        Case{"\"7\",8", ValueEnd::ClosingQuote, true, 0},
        Case{"\"7\"8\r\n", ValueEnd::TextBehindQuote, true, 0},
        Case{"\"7\r\n8", ValueEnd::EndOfData, true, 0}}) {
    MemoryFileSystem files;
    files.files["PARMODEN.CFG"] = c.bytes;
    platform::Handle handle = files.openForReading("PARMODEN.CFG").value;
    ConfigReader reader(files, handle, platform::DeviceKind::DiskFile);
    reader.start();
    // Only the first value is looked at; the bytes behind it are there to decide how it ends.
    ConfigValue value = reader.readValue();
    EXPECT_EQ(value.end, c.end) << c.bytes;
    EXPECT_EQ(value.quoted, c.quoted) << c.bytes;
    EXPECT_EQ(value.droppedLineFeeds, c.droppedLineFeeds) << c.bytes;
  }
}

std::string repeated(char byte, std::size_t count) {
  return std::string(count, byte);
}

// CR ends a value and a lone LF does not: "A\r\r\nB" gives A, an empty value and B, but
// "A\nB\nC\n" gives the single value ABC. With 127 bytes before it, a CR is byte 128 and its LF
// byte 129, so a 128-byte block ends between the two. The longest value has 32750 bytes; one more
// gives error 15, quoted or not. The names become test names, so they must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ConfigValues,
    ::testing::Values(
        ValueCase{"lastLineWithoutLineEnd", "A\r\nB", 2, {"A", "B"}, 0},
        ValueCase{"tooFewValues", "A\r\nB\r\n", 3, {"A", "B"}, 62},
        ValueCase{"onlySpacesAtTheEnd", "A\r\n   ", 2, {"A"}, 62},
        ValueCase{"spacesThenLineEnd", "A\r\n   \r\n", 2, {"A", ""}, 0},
        ValueCase{"leadingSpacesDroppedTrailingKept", "  7  \r\n", 1, {"7  "}, 0},
        ValueCase{"onlyAComma", ",\r\n", 2, {"", ""}, 0},
        ValueCase{"valueThenComma", "9,\r\nX", 3, {"9", "", "X"}, 0},
        ValueCase{"crCrLf", "A\r\r\nB", 3, {"A", "", "B"}, 0},
        ValueCase{"quotedComma", "\"C:\\A,B\\X.LOG\"\r\nE", 2, {"C:\\A,B\\X.LOG", "E"}, 0},
        ValueCase{"bytesBehindClosingQuote", "\"7\"X\r\n", 2, {"7", "X"}, 0},
        ValueCase{"quoteSkipsSpaceTabLfThenComma", "\"7\" \t\n,Y", 2, {"7", "Y"}, 0},
        ValueCase{"twoQuotesInARow", "\"a\"\"b\"\r\n", 2, {"a", "b"}, 0},
        ValueCase{"quoteLeftOpenRunsToTheEnd", "\"a\r\nb,c", 2, {"a\r\nb,c"}, 62},
        ValueCase{"quoteKeepsCtrlZ", "\"a\x1a\"\r\nb", 2, {"a\x1a", "b"}, 0},
        ValueCase{"tabDropped", "9\t\r\n", 1, {"9"}, 0},
        ValueCase{"tabBeforeQuoteKeepsQuotes", "\t\"7\"\r\n", 1, {"\"7\""}, 0},
        ValueCase{"lfLineEndsRunTogether", "A\nB\nC\n", 2, {"ABC"}, 62},
        ValueCase{"ctrlZEndsValueAndData", "A\x1a\r\nB", 2, {"A"}, 62},
        ValueCase{"emptyFile", "", 1, {}, 62},
        ValueCase{"controlAndHighBytesKept", "\x01\x7f\xff\x1b\r\n", 1, {"\x01\x7f\xff\x1b"}, 0},
        ValueCase{"crAt128LfAt129", repeated('p', 127) + "\r\nQ", 2, {repeated('p', 127), "Q"}, 0},
        ValueCase{"valueAcrossStage", repeated('v', 300) + "\r\n", 1, {repeated('v', 300)}, 0},
        ValueCase{"longestValue", repeated('v', 32750), 1, {repeated('v', 32750)}, 0},
        ValueCase{"tooLongValue", repeated('v', 32751), 1, {}, 15},
        ValueCase{"tooLongQuotedValue", "\"" + repeated('v', 32751) + "\"", 1, {}, 15}),
    [](const auto& test) { return std::string(test.param.name); });

struct LoadOutcome {
  BulletinConfig config;
  int errorNumber = 0;
  failure::ProgramPosition programPosition = 0;
};

// The list of open files lives only in this function, so it is gone before a caller counts the
// handles still open.
LoadOutcome load(MemoryFileSystem& files) {
  io::OpenFileList openFiles(files);
  LoadOutcome outcome;
  try {
    // When loadConfig throws, this assignment does not happen and config keeps its initial state.
    outcome.config = loadConfig(files, openFiles);
  } catch (const failure::RunError& error) {
    outcome.errorNumber = error.errorNumber();
    outcome.programPosition = error.programPosition();
  }
  return outcome;
}

// The thirteen colours all differ, so a field filled from the wrong line shows. D is the fifteenth
// value and ends at its comma; "ignored" and the lines below it must not matter.
TEST(LoadConfig, FillsTheFifteenFieldsInOrderAndClosesTheFile) {
  MemoryFileSystem files;
  files.files["PARMODEN.CFG"] =
      "C:\\MAIL\\TOSS.LOG\r\nC:\\BBS\\TEXT\\BULLET5.BBS\r\n9\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"
      "7\r\n8\r\nA\r\nB\r\nC\r\nD,ignored\r\nmore lines\r\n";
  LoadOutcome outcome = load(files);
  // Stops the test here on a failure, as the fields would then hold nothing worth comparing.
  ASSERT_EQ(outcome.errorNumber, 0);
  EXPECT_EQ(outcome.config.logPath, "C:\\MAIL\\TOSS.LOG");
  EXPECT_EQ(outcome.config.bulletinPath, "C:\\BBS\\TEXT\\BULLET5.BBS");
  EXPECT_EQ(outcome.config.separatorColour, "9");
  EXPECT_EQ(outcome.config.timeColour, "3");
  EXPECT_EQ(outcome.config.conferenceColour, "D");
  EXPECT_EQ(files.openHandleCount(), 0u);
}

TEST(LoadConfig, FailsAtThePositionOfTheValueOrStep) {
  struct Case {
    std::string bytes;
    // Tells a missing file from an empty one: the first fails at the open with 53, the second at
    // the first value with 62.
    bool present;
    int errorNumber;
    failure::ProgramPosition programPosition;
  };
  std::string fourteen;
  for (int k = 0; k < 14; ++k) fourteen += "x\r\n";
  std::string ten;
  for (int k = 0; k < 10; ++k) ten += "x\r\n";
  // Value k is read at position 275 + 17 × (k − 1). After fourteen values the fifteenth fails at
  // 275 + 238 = 513, after ten the eleventh at 445, after two the third at 309. Spaces alone at
  // the end make no value, so they leave the position at 513.
  for (const Case& c : {Case{"", false, 53, 265}, Case{"", true, 62, 275},
                        Case{fourteen, true, 62, 513}, Case{fourteen + "   ", true, 62, 513},
                        Case{ten + "\x1a", true, 62, 445}, Case{"x\r\nx\r\n", true, 62, 309}}) {
    MemoryFileSystem files;
    if (c.present) files.files["PARMODEN.CFG"] = c.bytes;
    LoadOutcome outcome = load(files);
    EXPECT_EQ(outcome.errorNumber, c.errorNumber);
    EXPECT_EQ(outcome.programPosition, c.programPosition);
    EXPECT_EQ(files.openHandleCount(), 0u) << "the list closes what a failure left open";
  }
}

}  // namespace
}  // namespace parmoden::config
