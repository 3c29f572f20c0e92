// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/dry_run_file_system.h"

#include <gtest/gtest.h>

#include "memory_file_system.h"

namespace parmoden::platform {
namespace {

using testing::CallKind;
using testing::MemoryFileSystem;

MemoryFileSystem filesWithPipeAndDevice() {
  MemoryFileSystem files;
  files.files["plain"] = "bytes";
  files.files["fifo"] = "never read";
  files.pipes.insert("fifo");
  files.characterDevices.insert("/dev/ttyS0");
  return files;
}

TEST(DryRunFileSystem, ChangesNothingAndNeverOpensAPipeOrADevice) {
  MemoryFileSystem files = filesWithPipeAndDevice();
  DryRunFileSystem dryRun(files, files);

  OsResult<Handle> plain = dryRun.openForUpdate("plain");
  ASSERT_FALSE(plain.failed);
  EXPECT_TRUE(dryRun.write(plain.value, "x", 1).failed);
  char bytes[8] = {};
  EXPECT_EQ(dryRun.read(plain.value, bytes, sizeof bytes).value, 5u);
  EXPECT_FALSE(dryRun.close(plain.value).failed);

  for (const char* path : {"fifo", "/dev/ttyS0"}) {
    OsResult<Handle> standIn = dryRun.openForReading(path);
    ASSERT_FALSE(standIn.failed) << path;
    EXPECT_EQ(dryRun.read(standIn.value, bytes, sizeof bytes).value, 0u) << path;
    EXPECT_FALSE(dryRun.inputWaiting(standIn.value).value) << path;
    EXPECT_TRUE(dryRun.seek(standIn.value, 0, SeekOrigin::End).failed) << path;
    EXPECT_FALSE(dryRun.close(standIn.value).failed) << path;
  }
  EXPECT_EQ(dryRun.leftUnread(), (std::set<std::string>{"fifo", "/dev/ttyS0"}));

  OsResult<Handle> created = dryRun.create("new.bbs");
  ASSERT_FALSE(created.failed);
  EXPECT_EQ(dryRun.describe(created.value).value.kind, DeviceKind::DiskFile);
  EXPECT_EQ(dryRun.seek(created.value, 0, SeekOrigin::End).value, 0u);
  EXPECT_TRUE(dryRun.close(created.value).ok());
  EXPECT_EQ(dryRun.created(), std::set<std::string>{"new.bbs"});

  EXPECT_FALSE(files.files.contains("new.bbs"));
  EXPECT_EQ(files.files["plain"], "bytes");
  EXPECT_EQ(files.openHandleCount(), 0u);
  for (const testing::Call& call : files.calls)
    EXPECT_FALSE(call.mayChangeFiles()) << nameOf(call.kind);
  EXPECT_EQ(files.callsOf(CallKind::OpenForReading), 1u);
}

TEST(DryRunFileSystem, PassesOnTheProbesRefusals) {
  MemoryFileSystem files = filesWithPipeAndDevice();
  files.readOnly.insert("plain");
  DryRunFileSystem dryRun(files, files);
  EXPECT_EQ(dryRun.openForUpdate("plain").osError, os_error::kAccessDenied);
  EXPECT_FALSE(dryRun.openForReading("plain").failed);
  EXPECT_EQ(dryRun.openForReading("missing").osError, os_error::kFileNotFound);
  EXPECT_EQ(dryRun.create("nodir/new.bbs").osError, os_error::kPathNotFound);
  EXPECT_TRUE(dryRun.created().empty());
  EXPECT_EQ(dryRun.refusedCreations(),
            (std::map<std::string, int>{{"nodir/new.bbs", os_error::kPathNotFound}}));
}

}  // namespace
}  // namespace parmoden::platform
