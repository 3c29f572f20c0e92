#include "failure/os_error_map.h"

#include <gtest/gtest.h>

#include "failure/failure_report.h"

namespace parmoden::failure {
namespace {

TEST(MapOsError, TranslatesEveryCode) {
  const std::vector<int> expected = {51, 75, 53, 76, 67, 75, 51, 241, 7,  241, 241, 51,
                                     51, 51, 68, 68, 75, 74, 53, 70,  68, 71,  51,  72,
                                     51, 72, 72, 72, 27, 72, 72, 57,  70, 70,  75,  75};
  for (int code = 0; code < static_cast<int>(expected.size()); ++code) {
    EXPECT_EQ(mapOsError(code), expected[static_cast<std::size_t>(code)]) << "code " << code;
  }
  EXPECT_EQ(mapOsError(255), 75);
}

TEST(ErrorNumberOf, DeviceErrorCountsFirstEvenOnSuccess) {
  struct Case {
    platform::OsResult result;
    int errorNumber;
  };
  auto withDevice = [](platform::OsResult result, int device) {
    result.deviceError = device;
    return result;
  };
  for (const Case& c : {
           Case{platform::OsResult::success(7), 0},
           Case{platform::OsResult::refusal(5), 75},
           Case{withDevice(platform::OsResult::success(), 0), 70},
           Case{withDevice(platform::OsResult::refusal(5), 2), 71},
           Case{withDevice(platform::OsResult::success(), 12), 57},
           Case{withDevice(platform::OsResult::success(), 11), 72},
           Case{withDevice(platform::OsResult::success(), 13), 51},
           Case{withDevice(platform::OsResult::success(), 15), 51},
       }) {
    EXPECT_EQ(errorNumberOf(c.result), c.errorNumber);
  }
}

TEST(ReportText, NumberAndPosition) {
  EXPECT_EQ(reportText(RunError(53, 265)), "Error 53 at pgm-ctr: 265");
  EXPECT_EQ(reportText(RunError(7, 0)), "Error 7");
  EXPECT_EQ(reportText(RunError(255, 4294967295u)).size(), 32u);
}

}  // namespace
}  // namespace parmoden::failure
