// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "io/whole_writes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "failure/os_error_map.h"
#include "failure/run_error.h"
#include "memory_file_system.h"

namespace parmoden::io {
namespace {

using testing::Call;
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

// A copy between two files gives the same bytes whether the file system copies, copies less than
// asked, or refuses and leaves it to reads and writes; a source that ends early, or a device error,
// stops it.

const std::string kSource = "0123456789abcdefghijklmnopqrstuvwxyz";

struct Copy {
  MemoryFileSystem files;
  platform::Handle from = -1;
  platform::Handle to = -1;

  Copy() {
    files.files["from"] = kSource;
    files.files["to"] = "head:";
    from = files.openForReading("from").value;
    to = files.openForUpdate("to").value;
    static_cast<void>(files.seek(to, 0, platform::SeekOrigin::End));
  }
};

TEST(CopyWhole, EveryWayOfCopyingGivesTheSameBytes) {
  struct Case {
    const char* name;
    std::optional<CallKind> refused;
    std::optional<Fault> firstCopy;
  };
  for (const Case& c : {Case{"copied", std::nullopt, std::nullopt},
                        Case{"copied in two", std::nullopt, Fault::WriteShort},
                        Case{"refused once", std::nullopt, Fault::Refuse},
                        Case{"refused always", CallKind::CopyRange, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    Copy copy;
    copy.files.refusedKind = c.refused;
    std::size_t firstCopy = copy.files.callCount + 1;
    if (c.firstCopy) copy.files.injected = {firstCopy, *c.firstCopy, 5};
    copyWhole(copy.files, copy.from, 10, 20, copy.to);
    EXPECT_EQ(copy.files.files["to"], "head:" + kSource.substr(10, 20));
    bool readsAndWrites = c.refused || c.firstCopy == Fault::Refuse;
    EXPECT_EQ(copy.files.callsOf(CallKind::Read) > 0, readsAndWrites);
  }
}

TEST(CopyWhole, ASourceThatEndsEarlyIsNothingLeftToRead) {
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "copied");
    Copy copy;
    if (refused) copy.files.refusedKind = CallKind::CopyRange;
    try {
      copyWhole(copy.files, copy.from, 30, 20, copy.to);
      ADD_FAILURE() << "copied past the end";
    } catch (const failure::RunError& error) {
      EXPECT_EQ(error.errorNumber(), failure::error_number::kNothingLeftToRead);
    }
    EXPECT_EQ(copy.files.files["to"], "head:" + kSource.substr(30));
  }
}

// The device error may have come with bytes copied, so nothing is copied again.
TEST(CopyWhole, ADeviceErrorOfACopyIsRaised) {
  Copy copy;
  copy.files.injected = {copy.files.callCount + 1, Fault::DeviceErrorOnSuccess,
                         platform::device_error::kWriteFault};
  try {
    copyWhole(copy.files, copy.from, 0, 10, copy.to);
    ADD_FAILURE() << "the device error was not raised";
  } catch (const failure::RunError& error) {
    EXPECT_EQ(error.errorNumber(), failure::mapOsError(platform::os_error::kWriteFault));
  }
  EXPECT_EQ(copy.files.callsOf(CallKind::Read), 0u);
  EXPECT_EQ(copy.files.callsOf(CallKind::CopyRange), 1u);
}

// A new file in a name's place, as the record and the trim make theirs: created, filled and made
// durable under its new name, then renamed over the name. Whichever call fails, the name keeps the
// old file, the failure goes on and the new name goes last; without one, the rename follows the
// sync, so that the name never leads to bytes a power loss may take.
TEST(ReplaceByRename, AnyFailingCallLeavesTheOldFileAndRemovesTheNewName) {
  const std::string name = "state/PARMODEN.POS";
  const std::string newName = name + ".new";
  // Create, write, sync, close and rename; 0 is a run where none fails.
  constexpr std::size_t kCalls = 5;
  for (std::size_t failing = 0; failing <= kCalls; ++failing) {
    SCOPED_TRACE("failing call " + std::to_string(failing));
    MemoryFileSystem files;
    files.directories.insert("state");
    files.files[name] = "old";
    OpenFileList openFiles(files);
    if (failing > 0) files.injected = InjectedFault{failing, Fault::Refuse, os::kAccessDenied};
    int raised = 0;
    try {
      replaceByRename(files, newName, name, [&] {
        fillDurably(files, openFiles, files.create(newName),
                    [&](platform::Handle handle) { writeWhole(files, handle, "new"); });
      });
    } catch (const failure::RunError& error) {
      raised = error.errorNumber();
    }
    EXPECT_FALSE(files.files.contains(newName));
    std::vector<CallKind> made;
    for (const Call& call : files.calls) made.push_back(call.kind);
    if (failing > 0) {
      EXPECT_EQ(raised, 75);
      EXPECT_EQ(files.files[name], "old");
      EXPECT_EQ(made.size(), failing + 1);
      EXPECT_EQ(files.calls.back(), Call(CallKind::Remove, newName));
    } else {
      EXPECT_EQ(raised, 0);
      EXPECT_EQ(files.files[name], "new");
      auto sync = std::find(made.begin(), made.end(), CallKind::Sync);
      EXPECT_LT(sync, std::find(made.begin(), made.end(), CallKind::Rename));
      EXPECT_EQ(made.size(), kCalls);
    }
  }
}

}  // namespace
}  // namespace parmoden::io
