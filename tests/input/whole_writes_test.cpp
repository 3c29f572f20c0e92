// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "input/whole_writes.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "failure/run_error.h"
#include "memory_file_system.h"

namespace parmoden::input {
namespace {

using testing::CallKind;
using testing::MemoryFileSystem;
using Fault = MemoryFileSystem::Fault;
using InjectedFault = MemoryFileSystem::InjectedFault;
namespace os = platform::os_error;

// The creation of the file is call 1, its first write call 2.
constexpr std::size_t kFirstWrite = 2;

struct WholeWriteCase {
  const char* name;
  friend void PrintTo(const WholeWriteCase& c, std::ostream* os) { *os << c.name; }
  std::string bytes;
  std::optional<InjectedFault> fault;  // of the first write
  std::string written;                 // what the file holds afterwards
  std::size_t writes;                  // the write calls made
  int errorNumber;                     // 0 when every byte went
};

class WholeWrites : public ::testing::TestWithParam<WholeWriteCase> {};

TEST_P(WholeWrites, WritesEveryByteOrRaisesWhatTheSystemSaid) {
  const WholeWriteCase& c = GetParam();
  MemoryFileSystem files;
  platform::Handle handle = files.create("out.new").value;
  files.injected = c.fault;
  int raised = 0;
  try {
    writeWhole(files, handle, c.bytes);
  } catch (const failure::RunError& error) {
    raised = error.errorNumber();
    EXPECT_EQ(error.programPosition(), failure::kNoPosition);
  }
  EXPECT_EQ(raised, c.errorNumber);
  EXPECT_EQ(files.files["out.new"], c.written);
  EXPECT_EQ(files.callsOf(CallKind::Write), c.writes);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WholeWrites,
    ::testing::Values(
        WholeWriteCase{"oneWriteTakesAll", "PARMODEN", std::nullopt, "PARMODEN", 1, 0},
        WholeWriteCase{"nothingToWriteMakesNoCall", "", std::nullopt, "", 0, 0},
        // The memory file system's short write takes half of what it is asked.
        WholeWriteCase{"shortFirstWriteIsFollowedByTheRest", "PARMODEN",
                       InjectedFault{kFirstWrite, Fault::WriteShort, 0}, "PARMODEN", 2, 0},
        WholeWriteCase{"writeThatTakesNothingIsAFullDisk", "P",
                       InjectedFault{kFirstWrite, Fault::WriteShort, 0}, "", 1,
                       failure::error_number::kDiskFull},
        WholeWriteCase{"refusedWrite", "PARMODEN",
                       InjectedFault{kFirstWrite, Fault::Refuse, os::kAccessDenied}, "", 1, 75},
        WholeWriteCase{"writeFault", "PARMODEN",
                       InjectedFault{kFirstWrite, Fault::Refuse, os::kWriteFault}, "", 1, 72},
        // A device error beside a write that took its bytes still ends the run.
        WholeWriteCase{"deviceErrorBesideAWholeWrite", "PARMODEN",
                       InjectedFault{kFirstWrite, Fault::DeviceErrorOnSuccess,
                                     platform::device_error::kWriteFault},
                       "PARMODEN", 1, 72}),
    [](const ::testing::TestParamInfo<WholeWriteCase>& test) {
      return std::string(test.param.name);
    });

struct LeftOverCase {
  const char* name;
  friend void PrintTo(const LeftOverCase& c, std::ostream* os) { *os << c.name; }
  bool there;
  std::string path;
  std::optional<InjectedFault> fault;  // of the remove, call 1
  int errorNumber;                     // 0 when nothing is raised
};

class LeftOvers : public ::testing::TestWithParam<LeftOverCase> {};

TEST_P(LeftOvers, RemovesTheNameAndTakesOnlyItsAbsenceForSuccess) {
  const LeftOverCase& c = GetParam();
  MemoryFileSystem files;
  files.directories.insert("state");
  if (c.there) files.files[c.path] = "half a record";
  files.injected = c.fault;
  int raised = 0;
  try {
    removeLeftOver(files, c.path);
  } catch (const failure::RunError& error) {
    raised = error.errorNumber();
  }
  EXPECT_EQ(raised, c.errorNumber);
  EXPECT_EQ(files.callsOf(CallKind::Remove), 1u);
  // Only a refused remove leaves the name.
  EXPECT_EQ(files.files.contains(c.path), c.there && c.fault.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Names, LeftOvers,
    ::testing::Values(
        LeftOverCase{"nameThere", true, "state/PARMODEN.POS.new", std::nullopt, 0},
        LeftOverCase{"nameNotThere", false, "state/PARMODEN.POS.new", std::nullopt, 0},
        LeftOverCase{"directoryNotThere", false, "gone/PARMODEN.POS.new", std::nullopt, 0},
        LeftOverCase{"refusedRemove", true, "state/PARMODEN.POS.new",
                     InjectedFault{1, Fault::Refuse, os::kAccessDenied}, 75},
        LeftOverCase{"sharingViolation", true, "state/PARMODEN.POS.new",
                     InjectedFault{1, Fault::Refuse, os::kSharingViolation}, 70},
        // A device error counts before the outcome, even beside a name that was not there.
        LeftOverCase{
            "deviceErrorBesideARemove", false, "state/PARMODEN.POS.new",
            InjectedFault{1, Fault::DeviceErrorOnSuccess, platform::device_error::kDriveNotReady},
            71}),
    [](const ::testing::TestParamInfo<LeftOverCase>& test) {
      return std::string(test.param.name);
    });

}  // namespace
}  // namespace parmoden::input
