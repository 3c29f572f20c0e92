// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "failure/os_error_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "failure/failure_report.h"

namespace parmoden::failure {
namespace {

namespace os = platform::os_error;
using Result = platform::OsResult<platform::Done>;

// The codes a sysop meets in the worked examples; that every number has a meaning and a README row
// is checked with the --check texts.
TEST(MapOsError, TranslatesTheCodesOfTheWorkedExamples) {
  EXPECT_EQ(mapOsError(os::kFileNotFound), 53);
  EXPECT_EQ(mapOsError(os::kPathNotFound), 76);
  EXPECT_EQ(mapOsError(os::kAccessDenied), 75);
  EXPECT_EQ(mapOsError(os::kSharingViolation), 70);
  EXPECT_EQ(mapOsError(os::kOtherError), 75);
  EXPECT_EQ(mapOsError(-1), 75);
}

TEST(ErrorNumberOf, DeviceErrorCountsFirstEvenOnSuccess) {
  struct Case {
    Result result;
    int errorNumber;
  };
  auto describe = [](const Result& result) {
    return "failed " + std::to_string(result.failed) + ", code " + std::to_string(result.osError) +
           ", device error " + std::to_string(result.deviceError);
  };
  auto withDevice = [](Result result, std::int8_t device) {
    result.deviceError = device;
    return result;
  };
  for (const Case& c : {
           Case{Result::success(), 0},
           Case{Result::refusal(os::kAccessDenied), 75},
           Case{withDevice(Result::success(), 0), 70},
           Case{withDevice(Result::refusal(os::kAccessDenied), 2), 71},
           Case{withDevice(Result::success(), 12), 57},
           Case{withDevice(Result::success(), 11), 72},
           Case{withDevice(Result::success(), 13), 51},
           Case{withDevice(Result::success(), 15), 51},
       }) {
    EXPECT_EQ(errorNumberOf(c.result), c.errorNumber) << describe(c.result);
  }
}

TEST(ValueOrRaise, RaisesWithoutAPositionAndKeepsTheSystemCause) {
  EXPECT_EQ(valueOrRaise(platform::OsResult<int>::success(7)), 7);
  try {
    valueOrRaise(
        platform::OsResult<int>::refusal(os::kAccessDenied, {platform::SystemCall::Open, 13}));
    FAIL() << "no RunError";
  } catch (const RunError& error) {
    EXPECT_EQ(error.errorNumber(), 75);
    EXPECT_EQ(error.programPosition(), kNoPosition);
    EXPECT_EQ(error.cause().callName(), "open");
    EXPECT_EQ(error.cause().systemError, 13);
  }
}

TEST(AtStep, GivesItsPositionToFailuresAndToALackOfMemory) {
  auto positionOf = [](auto step) {
    try {
      atStep(551, [&] { atStep(575, step); });
    } catch (const RunError& error) {
      return std::pair{error.errorNumber(), error.programPosition()};
    }
    return std::pair{0, ProgramPosition{0}};
  };
  EXPECT_EQ(positionOf([] { raiseRunError(53); }), std::pair(53, ProgramPosition{575}));
  EXPECT_EQ(positionOf([] { throw std::bad_alloc(); }), std::pair(7, ProgramPosition{575}));
  EXPECT_EQ(positionOf([] { throw RunError(62, 309); }), std::pair(62, ProgramPosition{309}));
}

TEST(ReportText, NumberAndPosition) {
  EXPECT_EQ(reportText(RunError(53, 265)), "Error 53 at pgm-ctr: 265");
  EXPECT_EQ(reportText(RunError(7, 0)), "Error 7");
  EXPECT_EQ(reportText(RunError(255, 4294967295u)).size(), 32u);
}

}  // namespace
}  // namespace parmoden::failure
