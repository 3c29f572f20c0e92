// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

// A copy between two files gives the same bytes whether the file system copies, copies less than
// asked, or refuses and leaves it to reads and writes; a source that ends early, or a device error,
// stops it.

#include "input/whole_writes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "failure/os_error_map.h"
#include "memory_file_system.h"

namespace parmoden::input {
namespace {

using testing::CallKind;
using testing::MemoryFileSystem;
using Fault = MemoryFileSystem::Fault;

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

}  // namespace
}  // namespace parmoden::input
