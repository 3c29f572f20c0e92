#include "platform/posix_file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "child_process.h"

namespace parmoden::platform {
namespace {

using testing::TemporaryDirectory;
using testing::writeFile;

mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

TEST(PosixFileSystem, MissingFileTellsFileFromPathNotFound) {
  TemporaryDirectory dir;
  writeFile(dir / "plain", "x");
  PosixFileSystem files;
  struct Case {
    std::string path;
    int osError;
  };
  for (const Case& c : {Case{(dir / "none").string(), os_error::kFileNotFound},
                        Case{(dir / "nodir/none").string(), os_error::kPathNotFound},
                        Case{(dir / "plain/none").string(), os_error::kPathNotFound},
                        Case{std::string(5000, 'n'), os_error::kPathNotFound},
                        Case{"no-such-file-here.bbs", os_error::kFileNotFound}}) {
    auto opened = files.openForReading(c.path);
    EXPECT_TRUE(opened.failed) << c.path;
    EXPECT_EQ(opened.osError, c.osError) << c.path;
    EXPECT_FALSE(opened.hasDeviceError());
    EXPECT_EQ(opened.cause.callName(), "open");
  }
}

// The bulletin that is the log is refused by this identity, under any name or link.
TEST(PosixFileSystem, OneFileUnderTwoNamesHasOneIdentity) {
  TemporaryDirectory dir;
  writeFile(dir / "toss.log", "x");
  writeFile(dir / "other.log", "x");
  ASSERT_EQ(::symlink("toss.log", (dir / "link").c_str()), 0);
  PosixFileSystem files;
  auto identityOf = [&files](const std::filesystem::path& path) {
    Handle handle = files.openForReading(path.string()).value;
    FileIdentity identity = files.describe(handle).value.identity;
    files.close(handle);
    return identity;
  };
  EXPECT_EQ(identityOf(dir / "toss.log"), identityOf(dir / "link"));
  EXPECT_EQ(identityOf(dir / "toss.log"), identityOf(dir / "." / "toss.log"));
  EXPECT_NE(identityOf(dir / "toss.log"), identityOf(dir / "other.log"));
}

TEST(PosixFileSystem, RefusalsComeBackAsExtendedCodes) {
  TemporaryDirectory dir;
  writeFile(dir / "plain", "x");
  ::mkdir((dir / "adir").c_str(), 0777);
  PosixFileSystem files;

  EXPECT_EQ(files.openForUpdate((dir / "adir").string()).osError, os_error::kAccessDenied);
  EXPECT_EQ(files.create((dir / "plain").string()).osError, os_error::kFileExists);

  auto directory = files.openForReading((dir / "adir").string());
  ASSERT_FALSE(directory.failed);
  char byte = 0;
  EXPECT_EQ(files.read(directory.value, &byte, 1).osError, os_error::kAccessDenied);
  EXPECT_FALSE(files.close(directory.value).failed);

  auto readOnly = files.openForReading((dir / "plain").string());
  EXPECT_EQ(files.write(readOnly.value, "y", 1).osError, os_error::kInvalidHandle);
  files.close(readOnly.value);
  EXPECT_EQ(files.close(readOnly.value).osError, os_error::kInvalidHandle);
}

TEST(PosixFileSystem, CreatesReadsSeeksAndWrites) {
  TemporaryDirectory dir;
  PosixFileSystem files;
  auto created = files.create((dir / "new").string());
  ASSERT_FALSE(created.failed);
  Handle handle = created.value;
  EXPECT_EQ(files.write(handle, "hello", 5).value, 5u);
  EXPECT_EQ(files.seek(handle, 0, SeekOrigin::End).value, 5u);
  EXPECT_EQ(files.seek(handle, 1, SeekOrigin::Start).value, 1u);
  char bytes[8] = {};
  EXPECT_EQ(files.read(handle, bytes, sizeof bytes).value, 4u);
  EXPECT_EQ(std::string(bytes, 4), "ello");
  EXPECT_EQ(files.describe(handle).value.kind, DeviceKind::DiskFile);
  EXPECT_FALSE(files.close(handle).failed);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "new").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666u & ~currentUmask());
}

TEST(PosixFileSystem, LockWaitsForTheRunHoldingItAndGivesUpAfterItsBound) {
  TemporaryDirectory dir;
  writeFile(dir / "b.bbs", "");
  PosixFileSystem holder;
  PosixFileSystem waiter(std::chrono::milliseconds(300));
  Handle held = holder.openForUpdate((dir / "b.bbs").string()).value;
  Handle wanted = waiter.openForUpdate((dir / "b.bbs").string()).value;
  LockWait holding;
  ASSERT_FALSE(holder.lockForAppending(held, holding).failed);

  auto start = std::chrono::steady_clock::now();
  LockWait given;
  OsResult<Done> refused = waiter.lockForAppending(wanted, given);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(refused.osError, os_error::kSharingViolation);
  EXPECT_EQ(refused.cause.callName(), "flock");

  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    holder.close(held);
  });
  LockWait another;
  EXPECT_FALSE(waiter.lockForAppending(wanted, another).failed)
      << "the lock is free once its holder closes";
  release.join();
  waiter.close(wanted);
}

TEST(PosixFileSystem, FullDiskIsAShortWrite) {
  PosixFileSystem files;
  auto full = files.openForUpdate("/dev/full");
  ASSERT_FALSE(full.failed);
  auto written = files.write(full.value, "abc", 3);
  EXPECT_FALSE(written.failed);
  EXPECT_EQ(written.value, 0u);
  files.close(full.value);
}

TEST(PosixFileSystem, TellsDevicesPipesAndWaitingInput) {
  TemporaryDirectory dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  PosixFileSystem files;
  auto null = files.openForReading("/dev/null");
  EXPECT_EQ(files.describe(null.value).value.kind, DeviceKind::CharacterDevice);
  EXPECT_FALSE(files.setRawMode(null.value).failed) << "no terminal, nothing to switch";
  files.close(null.value);

  auto fifo = files.openForUpdate((dir / "fifo").string());
  Handle handle = fifo.value;
  EXPECT_EQ(files.describe(handle).value.kind, DeviceKind::Pipe);
  EXPECT_FALSE(files.inputWaiting(handle).value);
  files.write(handle, "x", 1);
  EXPECT_TRUE(files.inputWaiting(handle).value);
  EXPECT_TRUE(files.seek(handle, 0, SeekOrigin::Start).failed);
  files.close(handle);
}

}  // namespace
}  // namespace parmoden::platform
