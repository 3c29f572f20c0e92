// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "io/file_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "failure/run_error.h"

namespace parmoden::io {
namespace {

struct PathCase {
  const char* name;
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
  std::string path;
  // Nothing when the path is refused as a bad file name.
  std::optional<PreparedPath> prepared;
};

class PathPreparation : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathPreparation, GivesTheNameAndDeviceOrRefusesABadFileName) {
  const PathCase& c = GetParam();
  if (!c.prepared) {
    try {
      (void)preparePath(c.path);
      FAIL() << "prepared a bad file name";
    } catch (const failure::RunError& error) {
      EXPECT_EQ(error.errorNumber(), failure::error_number::kBadFileName);
      EXPECT_EQ(error.programPosition(), failure::kNoPosition);
    }
    return;
  }
  PreparedPath prepared = preparePath(c.path);
  EXPECT_EQ(prepared.name, c.prepared->name);
  EXPECT_EQ(prepared.device, c.prepared->device);
}

using enum ReservedDevice;

INSTANTIATE_TEST_SUITE_P(
    Paths, PathPreparation,
    ::testing::Values(
        PathCase{"plainName", "toss.log", PreparedPath{"toss.log", None}},
        // Names go as written: no case folding, no separators turned, no trimming.
        PathCase{"nameKeepsItsCaseAndSeparators", "Mail\\Toss.LOG ",
                 PreparedPath{"Mail\\Toss.LOG ", None}},
        PathCase{"absoluteName", "/var/bbs/toss.log", PreparedPath{"/var/bbs/toss.log", None}},
        PathCase{"bytesAboveAscii", "\xe9t\xe9.log", PreparedPath{"\xe9t\xe9.log", None}},
        PathCase{"empty", "", std::nullopt}, PathCase{"star", "*.log", std::nullopt},
        PathCase{"questionMark", "toss.lo?", std::nullopt},
        PathCase{"wildcardAfterADeviceName", "NULL:*", std::nullopt},
        PathCase{"null", "NULL:", PreparedPath{"", Null}},
        PathCase{"keyboardInLowerCase", "kybd:", PreparedPath{"", Keyboard}},
        PathCase{"screenInMixedCase", "ScRn:", PreparedPath{"", Screen}},
        PathCase{"console", "CONS:", PreparedPath{"", Console}},
        PathCase{"firstPrinter", "LPT1:", PreparedPath{"", Printer}},
        PathCase{"thirdPrinter", "lpt3:", PreparedPath{"", Printer}},
        PathCase{"firstSerialPort", "COM1:", PreparedPath{"/dev/ttyS0", SerialPort}},
        PathCase{"fourthSerialPort", "com4:", PreparedPath{"/dev/ttyS3", SerialPort}},
        // Only the first five bytes name the device; what follows them is not read.
        PathCase{"deviceNameWithMoreBehind", "COM2:toss.log",
                 PreparedPath{"/dev/ttyS1", SerialPort}},
        PathCase{"deviceNameWithoutColon", "NULL", PreparedPath{"NULL", None}},
        PathCase{"nameBeginningLikeADevice", "NULLS.LOG", PreparedPath{"NULLS.LOG", None}},
        PathCase{"fifthSerialPortIsAName", "COM5:", PreparedPath{"COM5:", None}},
        PathCase{"deviceNameNotAtTheStart", "x/NULL:", PreparedPath{"x/NULL:", None}}),
    [](const ::testing::TestParamInfo<PathCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace parmoden::io
