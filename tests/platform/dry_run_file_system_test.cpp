// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#include "platform/dry_run_file_system.h"

#include <gtest/gtest.h>

#include "memory_file_system.h"
#include "memory_terminal.h"

namespace parmoden::platform {
namespace {

using testing::CallKind;
using testing::MemoryFileSystem;
using testing::MemoryTerminal;

// Drives a dry run over one in-memory file system and checks that the run sees its own changes
// while the files beneath keep their bytes. Each test starts from the same small fixture and hands
// the one MemoryFileSystem to both constructor parameters of DryRunFileSystem, so a single call
// list shows what reached the layer below. The tests act through the dry run first and then look
// at the fixture's files and recorded calls, which is where a leaked change would show.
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
  MemoryTerminal terminal(files);
  DryRunTerminal dryRunTerminal(terminal, dryRun);

  OsResult<Handle> plain = dryRun.openForReading("plain");
  ASSERT_FALSE(plain.failed);
  EXPECT_TRUE(dryRunTerminal.setRawMode(plain.value).ok());
  // The handle was opened for reading, so the write is refused here just as it would be in a real
  // run.
  EXPECT_TRUE(dryRun.write(plain.value, "x", 1).failed);
  char bytes[8] = {};
  // Eight bytes are asked for and "bytes" holds five, so the count is the file's length and not
  // the buffer's.
  EXPECT_EQ(dryRun.read(plain.value, bytes, sizeof bytes).value, 5u);
  EXPECT_FALSE(dryRun.close(plain.value).failed);

  // Both paths still open, but what they give reads as empty at once, takes raw mode, has no input
  // waiting and cannot seek. A caller thus goes through its usual steps without blocking on
  // either.
  for (const char* path : {"fifo", "/dev/ttyS0"}) {
    OsResult<Handle> standIn = dryRun.openForReading(path);
    ASSERT_FALSE(standIn.failed) << path;
    EXPECT_EQ(dryRun.read(standIn.value, bytes, sizeof bytes).value, 0u) << path;
    EXPECT_TRUE(dryRunTerminal.setRawMode(standIn.value).ok()) << path;
    EXPECT_FALSE(dryRunTerminal.inputWaiting(standIn.value).value) << path;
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
  // Three opens for reading were made above, yet one reached the files beneath: the one for
  // "plain".
  EXPECT_EQ(files.callsOf(CallKind::OpenForReading), 1u);
}

// Reads in pieces of three bytes, so that one read can span the file's own bytes and those written
// by the run. In "Old news!" the third piece is "ws!", where only the last byte was written. A
// failed read ends the loop like the end of the file, so it shows up as a text too short.
std::string readAllFrom(DryRunFileSystem& dryRun, Handle handle, std::uint64_t offset) {
  EXPECT_TRUE(dryRun.seek(handle, offset, SeekOrigin::Start).ok());
  std::string all;
  char piece[3];
  for (;;) {
    OsResult<std::size_t> got = dryRun.read(handle, piece, sizeof piece);
    if (!got.ok() || got.value == 0) return all;
    all.append(piece, got.value);
  }
}

// The trim reads back what the run appended, and the record's rename follows its creation: the run
// sees its own changes, and the disk none of them.
TEST(DryRunFileSystem, KeepsWhatTheRunWritesInMemoryOverTheFilesOwnBytes) {
  MemoryFileSystem files = filesWithPipeAndDevice();
  files.files["bulletin.bbs"] = "Old news\x1a";
  DryRunFileSystem dryRun(files, files);

  OsResult<Handle> bulletin = dryRun.openForUpdate("bulletin.bbs");
  ASSERT_TRUE(bulletin.ok());
  // "Old news" fills offsets 0 to 7, so offset 8 is the marker byte. Replacing it leaves 9 bytes,
  // and the 5 appended ones make the 14 expected below.
  ASSERT_EQ(dryRun.seek(bulletin.value, 8, SeekOrigin::Start).value, 8u);
  EXPECT_EQ(dryRun.write(bulletin.value, "!", 1).value, 1u);  // over the end marker
  EXPECT_TRUE(dryRun.appendAtEnd(bulletin.value).ok());
  EXPECT_EQ(dryRun.write(bulletin.value, "\r\nNew", 5).value, 5u);
  EXPECT_EQ(readAllFrom(dryRun, bulletin.value, 0), "Old news!\r\nNew");
  EXPECT_EQ(readAllFrom(dryRun, bulletin.value, 4), "news!\r\nNew");
  EXPECT_EQ(dryRun.seek(bulletin.value, 0, SeekOrigin::End).value, 14u);
  // Without the return to positioned writes, the "N" would land at the end instead of at offset 0.
  EXPECT_TRUE(dryRun.writeAtPosition(bulletin.value).ok());
  ASSERT_TRUE(dryRun.seek(bulletin.value, 0, SeekOrigin::Start).ok());
  EXPECT_EQ(dryRun.write(bulletin.value, "N", 1).value, 1u);  // below every write so far
  EXPECT_EQ(readAllFrom(dryRun, bulletin.value, 0), "Nld news!\r\nNew");
  EXPECT_TRUE(dryRun.close(bulletin.value).ok());

  OsResult<Handle> record = dryRun.create("PARMODEN.POS.new");
  ASSERT_TRUE(record.ok());
  EXPECT_EQ(dryRun.write(record.value, "rec", 3).value, 3u);
  EXPECT_EQ(readAllFrom(dryRun, record.value, 0), "rec");
  EXPECT_TRUE(dryRun.close(record.value).ok());
  EXPECT_TRUE(dryRun.rename("PARMODEN.POS.new", "PARMODEN.POS").ok());
  EXPECT_TRUE(dryRun.rename("plain", "elsewhere").failed) << "a file the run did not make";
  EXPECT_TRUE(dryRun.remove("PARMODEN.POS.new").foundNothing()) << "renamed away";
  EXPECT_TRUE(dryRun.remove("missing").foundNothing());
  EXPECT_TRUE(dryRun.remove("plain").ok());
  EXPECT_TRUE(dryRun.create("plain").ok()) << "the removal was judged, in the same directory";

  EXPECT_EQ(files.files["bulletin.bbs"], "Old news\x1a");
  EXPECT_EQ(files.files["plain"], "bytes");
  EXPECT_FALSE(files.files.contains("PARMODEN.POS"));
  for (const testing::Call& call : files.calls)
    EXPECT_FALSE(call.mayChangeFiles()) << nameOf(call.kind);
}

TEST(DryRunFileSystem, PassesOnTheProbesRefusals) {
  MemoryFileSystem files = filesWithPipeAndDevice();
  files.readOnly.insert("plain");
  DryRunFileSystem dryRun(files, files);
  // The same read-only file opens for reading but not for update, so the refusal depends on the
  // access asked for.
  EXPECT_EQ(dryRun.openForUpdate("plain").osError, os_error::kAccessDenied);
  EXPECT_FALSE(dryRun.openForReading("plain").failed);
  EXPECT_EQ(dryRun.openForReading("missing").osError, os_error::kFileNotFound);
  EXPECT_EQ(dryRun.create("nodir/new.bbs").osError, os_error::kPathNotFound);
  EXPECT_TRUE(dryRun.created().empty());
  // A refused creation is kept with its error code and stays out of created().
  EXPECT_EQ(dryRun.refusedCreations(),
            (std::map<std::string, int>{{"nodir/new.bbs", os_error::kPathNotFound}}));
  EXPECT_EQ(dryRun.remove("nodir/x").osError, os_error::kPathNotFound);
}

}  // namespace
}  // namespace parmoden::platform
